// Every command keyword of the shell and of the analyses: none may capture a
// longer one through the keyword test every dispatcher uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

// Joins two hand-kept keyword lists and pairs their entries, so that a keyword which matches
// inside a line meant for another one fails by name. The pairs go through the same
// starts_with_keyword and contains_keyword calls, and a keyword missing from both lists is not
// checked. The blank that ends entries such as "DEL " is part of the keyword.
const std::vector<std::string> kShellKeywords = {
    "exit", "PRINT_LOG", "PRINT_CMD", "PRINT_BST", "PRINT_GRAF", "print", "SAVE_AS_LOG", "SAVE_AS_CMD",
    "SAVE_AS_BST", "SAVE_GRF_ASCII", "SAVE_GRF_CLIP", "READ_NATIVE", "LOAD_GRAF", "WRITE_NATIVE", "WRITE_CSV",
    "SELECT", "Algorithm", "NEXT_GRAPH", "PREVIOUS_GRAPH", "RESET", "cd", "@", "DEL ", "COPY ", "COPY_LOG ",
    "COPY_BST ", "COPY_CMD ", "COPY_GRF ", "DOS", "Queue", "SPREADSHEET", "SPREADSHEET_UPDATE",
    "SPREADSHEET_FINISH", "SPREADSHEET_AVERAGE", "SPREADSHEET_SELECT", "SPREADSHEET_FUNCTION",
    "SPREADSHEET_SHUFFLE", "SPREADSHEET_CORRUPT", "SPREADSHEET_CROP", "BOOKS", "READ_Text", "WRITE_Text",
};

const std::vector<std::string> kAnalysisKeywords = {
    "STORE_RESULTS", "RECALL_RESULTS", "TEMP_CLOSE", "DECON_Prelumen", "decon_CALCULATE", "decon_PRINT",
    "DECON_CLEAR", "DECON_BST_FROM_FILE", "decon_Automatic", "BST_decon", "CLUSTER_CALCULATE",
    "CLUSTER_PRINT", "CLUSTER_VIEW", "BST_CLUSTER", "pulse_CALCULATE", "pulse_PRINT", "pulse_VIEW",
    "pulse_basal", "BST_PULSE0", "pulse2_CALCULATE", "pulse2_PRINT", "pulse2_VIEW", "BST_PULSE2",
    "pulse4_CALCULATE", "pulse4_PRINT", "pulse4_VIEW", "BST_PULSE4", "APEN_CALCULATE", "ApEn_PRINT",
    "XAPEN_CALCULATE", "XApEn_PRINT", "CORR_CALCULATE", "CORRELATION_CALCULATE", "Concord_CALCULATE",
    "Concord_PRINT", "COSINE_CALCULATE", "COSINE_SUBTRACT", "DOSE-RESPONSE-OPTIMIZE", "Dose_Response_PRINT", "GOLD_PARAMETERS",
};

// Takes a copy because UPCASE_STRING changes its argument in place; the listed spelling stays as
// it is for the failure messages.
std::string upper(std::string text) {
  UPCASE_STRING(text);
  return text;
}

TEST(CommandKeywords, NoKeywordCapturesAnother) {
  std::vector<std::string> all = kShellKeywords;
  all.insert(all.end(), kAnalysisKeywords.begin(), kAnalysisKeywords.end());
  for (const std::string& keyword : all) {
    for (const std::string& other : all) {
      // Skips the keyword itself, and also an entry that differs from it only in case, so a
      // duplicate in the lists goes unreported.
      if (upper(keyword) == upper(other)) continue;
      // For example, SPREADSHEET must not match "SPREADSHEET_UPDATE x", although its 11 letters
      // begin that line.
      EXPECT_FALSE(starts_with_keyword(other + " x", keyword)) << '"' << keyword << "\" captures \"" << other << '"';
    }
    // Without this check, a keyword test that refused every line would pass the loop above.
    EXPECT_TRUE(starts_with_keyword(keyword + " x", keyword)) << keyword;
  }
}

// The calculate commands of the irregularity analyses may stand anywhere in
// a line: none may be found inside another keyword.
TEST(CommandKeywords, NoKeywordFoundAnywhereStandsInsideAnother) {
  std::vector<std::string> all = kShellKeywords;
  all.insert(all.end(), kAnalysisKeywords.begin(), kAnalysisKeywords.end());
  for (const std::string keyword : {"APEN_CALCULATE", "XAPEN_CALCULATE", "CORR_CALCULATE", "Concord_CALCULATE"}) {
    for (const std::string& other : all) {
      if (upper(keyword) == upper(other)) continue;
      // XAPEN_CALCULATE holds APEN_CALCULATE from its second letter on, so the character before a
      // find matters as much as the one after it.
      EXPECT_FALSE(contains_keyword("RUN " + other + " x", keyword)) << keyword << " found in " << other;
    }
    EXPECT_TRUE(contains_keyword("RUN " + keyword + " x", keyword)) << keyword;
  }
}

TEST(CommandKeywords, NamesMayFollowTheNonWordKeywordsDirectly) {
  EXPECT_TRUE(starts_with_keyword("@name.bat", "@"));
  EXPECT_TRUE(starts_with_keyword("cd\"/my folder\"", "cd"));
  // A letter or a digit straight after the keyword continues the word, while the quote above ends
  // it.
  EXPECT_FALSE(starts_with_keyword("cdrom", "cd"));
  EXPECT_FALSE(starts_with_keyword("WRITE_CSV2 x", "WRITE_CSV"));
}

}  // namespace
}  // namespace tervalix
