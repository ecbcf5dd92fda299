// The title and the text of a message box the deconvolution driver shows:
// the words it gives a question or a failure its analyses return.
#pragma once

#include <string>

namespace tervalix {

struct box_words {
  std::string title;
  std::string text;
};

}  // namespace tervalix
