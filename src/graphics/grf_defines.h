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
// For a graph whose loader wrote work file 2 as work file 1 stands, since it
// holds no #define line: the definitions emptied and the page size taken.
void graph_loaded_without_defines();

// Entries of the last processing.
int define_count();
// Forgets the definitions, as for a graph that has none.
void clear_defines();

}  // namespace tervalix
