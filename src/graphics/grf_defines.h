// #define processing: applies the definitions of a loaded graph while copying
// graph work file 1 into graph work file 2, then takes the page size and
// orientation from the graph's first ALLOCATE line.
#pragma once

#include <string>
#include <string_view>

namespace tervalix {

inline constexpr int kMaxDefines = 50;

// The three flags are the viewer's loaded, more-graphs and defines flags; all
// three become 0 when the processing fails ("Too Many #DEFINES").
void graphics_process_defines(int& loaded, int& more, int& defines);
// The same for the text of work file 1 as its writer has just written it.
void process_defines_of_text(std::string work_file_1_text, int& loaded, int& more, int& defines);

// Entries of the last processing.
int define_count();
void reset_defines();

}  // namespace tervalix
