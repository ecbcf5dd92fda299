// Fuzz target of the word and number readers: the input text is taken apart
// by each of them in turn, word by word, as the data and command readers do.
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace {

// Calls take(text) until it fails or the text stops getting shorter.
template <class Take>
void take_all(std::string text, Take take) {
  for (std::size_t before = text.size() + 1; !text.empty() && text.size() < before;) {
    before = text.size();
    if (!take(text)) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string input(reinterpret_cast<const char*>(data), size);
  take_all(input, [](std::string& t) { int v; return next_integer(t, v); });
  take_all(input, [](std::string& t) { float v; return next_real(t, v); });
  take_all(input, [](std::string& t) { double v; return next_double(t, v); });
  take_all(input, [](std::string& t) { double v; return next_written_double(t, v); });
  take_all(input, [](std::string& t) { std::string w; return next_word(t, w); });
  take_all(input, [](std::string& t) {
    std::string word;
    int kind = 0;
    SPLIT_FIRST_WORD(t, word, kind);
    return !word.empty();
  });
  // Words as views into the input, each read to its own end and no further.
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::string_view word = take_next_word(rest); !word.empty(); word = take_next_word(rest)) {
    int integer;
    float real;
    double wide;
    integer_from_word(word, integer);
    real_from_word(word, real);
    double_from_word(word, wide);
    written_double_from_word(word, wide);
    sample_value_from_word(word, real);
  }
  std::vector<double> values;
  read_list_directed(input, values);
  return 0;
}
