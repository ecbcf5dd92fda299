// The converter list: which lines become converters, their ids and menu
// items, and the description file names.
#include "data/converter_list.h"

#include <gtest/gtest.h>

#include "data_test_support.h"

namespace tervalix {
namespace {

using data_testing::DataTest;

// Each test sets up a system folder with converter programs, description files and tervalix.ini,
// then calls LOAD_CONVERTER_LIST and checks the import and export lists along with the menu items.
// The files must be in place before that call, since a line whose program or description file is
// absent yields no converter.
class ConverterListTest : public DataTest {
 protected:
  // Installs a converter program and, unless told otherwise, its description file.
  void install(const std::string& program, bool with_description = true) const {
    write_file("system/" + program, "#!/bin/sh\n");
    // The name comes from the function under test, so ConverterDescriptionName below checks it
    // separately against literal names.
    if (with_description) write_file("system/" + converter_description_name(program), "1 0 0 0\n");
  }
  void write_list(const std::string& text) const { write_file("system/tervalix.ini", text); }
};

TEST_F(ConverterListTest, KeptLinesAreNumberedTogetherInLineOrder) {
  // t.cvt is installed too, so its indented line can fail only for the TAB, not for a missing
  // file.
  for (const char* program : {"a.cvt", "b.cvt", "c.cvt", "t.cvt", "x.cvt"}) install(program);
  install("nodesc.cvt", false);
  write_list(
      "; converters of this test\n"
      "import Alpha a.cvt  Read alpha files  \n"
      "import Gone missing.cvt never offered\n"   // no program: uses no id
      "import NoDesc nodesc.cvt never offered\n"  // no description file
      "Export\tTabbed\tb.cvt\tWrite\ttabbed\n"
      "   IMPORT mixedCase c.cvt\n"
      "\timport Indented t.cvt\n"  // a TAB before the keyword: not a converter line
      "importXY x.cvt glued keyword\n"
      "other settings are ignored\n");
  LOAD_CONVERTER_LIST();

  ASSERT_EQ(import_converters().size(), 3u);
  ASSERT_EQ(export_converters().size(), 1u);
  const converter_entry& alpha = import_converters()[0];
  EXPECT_EQ(alpha.mode_name, "Alpha");
  EXPECT_EQ(alpha.program, "a.cvt");
  // Imports and exports share one run of ids from 25901. The two lines refused after Alpha use
  // none, so Tabbed gets 25902 and mixedCase 25903.
  EXPECT_EQ(alpha.menu_id, 25901);
  EXPECT_EQ(menu_text(25901), "Alpha Mode");
  EXPECT_EQ(menu_prompt(25901), "Read alpha files");
  EXPECT_EQ(export_converters()[0].mode_name, "Tabbed");
  EXPECT_EQ(export_converters()[0].menu_id, 25902);
  // The TAB inside the description shows as a blank in the prompt.
  EXPECT_EQ(menu_prompt(25902), "Write tabbed");
  EXPECT_EQ(import_converters()[1].mode_name, "mixedCase");
  EXPECT_EQ(import_converters()[1].menu_id, 25903);
  EXPECT_EQ(menu_text(25903), "mixedCase Mode");
  // The keyword needs no blank after it: what follows "import" in the same word becomes the mode
  // name.
  EXPECT_EQ(import_converters()[2].mode_name, "XY");
  EXPECT_EQ(import_converters()[2].menu_id, 25904);
  EXPECT_FALSE(menu_item_exists(25905));
  // The native items stay where they were.
  EXPECT_EQ(menu_text(kReadNativeItem), "Native Mode");
  EXPECT_EQ(menu_text(kWriteNativeItem), "Native Mode");
}

TEST_F(ConverterListTest, TenOfAKindAndNamesCutAt128) {
  install("p.cvt");
  std::string list = "import " + std::string(200, 'M') + " p.cvt\n";
  for (int i = 1; i <= 11; ++i) list += "import I" + std::to_string(i) + " p.cvt\n";
  list += "export E p.cvt\n";
  write_list(list);
  LOAD_CONVERTER_LIST();
  // Twelve import lines are offered: the long name, then I1 to I11. The first ten stay, ending at
  // I9; I10 and I11 are dropped.
  ASSERT_EQ(import_converters().size(), 10u);
  EXPECT_EQ(import_converters()[0].mode_name, std::string(128, 'M'));
  EXPECT_EQ(import_converters()[9].mode_name, "I9");
  ASSERT_EQ(export_converters().size(), 1u);
  // Dropped imports use no id: ten imports take 25901 to 25910, and the export gets the next.
  EXPECT_EQ(export_converters()[0].menu_id, 25911);
}

TEST_F(ConverterListTest, NoListNoConverters) {
  // With a complete converter installed, only the absent list can explain the empty result.
  install("a.cvt");
  LOAD_CONVERTER_LIST();
  EXPECT_TRUE(import_converters().empty());
  EXPECT_TRUE(export_converters().empty());
  EXPECT_FALSE(menu_item_exists(25901));
}

TEST(ConverterDescriptionName, LastExtensionBecomesIni) {
  // Only the text after the last dot changes, so a.b.cvt keeps its "a.b"; a name without a dot is
  // replaced whole by "ini".
  const std::pair<const char*, const char*> cases[] = {
      {"conv.exe", "conv.ini"}, {"a.b.cvt", "a.b.ini"}, {"noext", "ini"}, {"dir/x.cvt", "dir/x.ini"}};
  for (const auto& [program, description] : cases) EXPECT_EQ(converter_description_name(program), description);
}

}  // namespace
}  // namespace tervalix
