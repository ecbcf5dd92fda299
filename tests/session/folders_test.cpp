// Folder names and program names derived from the program path, and the saved
// command line.
#include "session/folders.h"

#include <gtest/gtest.h>

namespace tervalix {
namespace {

TEST(FoldersTest, NamesFollowFromTheProgramPath) {
  struct path_case { std::string path, root, base, folder; };
  for (const auto& [path, root, base, folder] : {
           // Only this row names its type; the list's element type is deduced from it and the
           // other braced rows convert to it.
           path_case{"/opt/alt/Tervalix.exe", "/opt/alt/", "Tervalix", "alt"},
           {"/home/u/build.d/bin/tervalix", "/home/u/build.d/bin/", "tervalix", "bin"},
           {"/home/u/.local/tervalix", "/home/u/.local/", "tervalix", ".local"},
           {"/opt/prog/", "/opt/prog/", "__error__", "prog"},
           {"/tervalix", "/", "tervalix", ""},
           {"tervalix", "", "tervalix", ""},
           {"/opt/x/.profile", "/opt/x/", ".profile", "x"},
       }) {
    // The path is shared state that every name below is derived from, so it must be set before
    // they are read; each row replaces the last one's.
    set_program_path(path);
    // The root runs through the last slash. A bare "tervalix" has none, so its root is empty and
    // the system folder becomes the relative "system/".
    EXPECT_EQ(ROOT_FOLDER(), root) << path;
    EXPECT_EQ(SYSTEM_FOLDER(), root + "system/") << path;
    EXPECT_EQ(TEMP_FOLDER(), root + "temp/") << path;
    EXPECT_EQ(HELP_FOLDER(), root + "help/") << path;
    // Only a dot inside the file name starts an extension: the one in "build.d" is left alone, and
    // the leading dot of ".profile" belongs to the name. A path ending in a slash has no file name
    // and gives "__error__".
    EXPECT_EQ(PROGRAM_BASE_NAME(), base) << path;
    EXPECT_EQ(PROGRAM_FOLDER_NAME(), folder) << path;
  }
}

TEST(FoldersTest, WorkingFolderAlwaysEndsInASlash) {
  // Trailing blanks go before the slash is added, while the blank inside "My Data" stays; a slash
  // already there is not doubled.
  set_working_folder("/tmp/My Data  ");
  EXPECT_EQ(WORKING_FOLDER(), "/tmp/My Data/");
  set_working_folder("/tmp/");
  EXPECT_EQ(WORKING_FOLDER(), "/tmp/");
}

// The history names a file inside the working folder relative to it, so a
// replay elsewhere uses its own file of that name; any other as given.
TEST(FoldersTest, TheHistoryNamesAFileOfTheWorkingFolderRelativeToIt) {
  set_working_folder("/study/razevir");
  struct name_case { std::string name, recorded; };
  // Whole folder names count, so "razevir_old" is outside "razevir" despite the common prefix. A
  // ".." is resolved to decide: "runs/../s01.dat" stays inside and is shortened, whereas
  // "razevir/../s01.dat" leads out and is recorded unresolved.
  for (const auto& [name, recorded] : {
           name_case{"/study/razevir/s01.dat", "s01.dat"},
           {"/study/razevir/runs/s01.dat", "runs/s01.dat"},
           {"/study/razevir/runs/../s01.dat", "s01.dat"},
           {"/study/razevir_old/s01.dat", "/study/razevir_old/s01.dat"},
           {"/study/razevir/../s01.dat", "/study/razevir/../s01.dat"},
           {"/study/s01.dat", "/study/s01.dat"},
           {"/study/razevir/", "/study/razevir/"},
           {"s01.dat", "s01.dat"},
       })
    EXPECT_EQ(name_for_history(name), recorded) << name;
}

TEST(FoldersTest, CommandLineAfterTheProgramName) {
  struct line_case { std::string full, saved; };
  // Blanks between words shrink to one, but those within quotes are kept, and an unclosed quote
  // protects the rest of the line.
  for (const auto& [full, saved] : {
           line_case{"tervalix", ""},
           {"tervalix   -@ run.bat    -x", "-@ run.bat -x"},
           {"\"/opt/my prog/tervalix\"  a", "a"},
           {"tervalix \"two  blanks\"   b", "\"two  blanks\" b"},
           {"tervalix \"open quote   x", "\"open quote   x"},
       })
    EXPECT_EQ(command_line_after_program(full), saved) << full;
  // The saved text is cut at 1024 characters, here from 2000.
  EXPECT_EQ(command_line_after_program("t " + std::string(2000, 'a')).size(), 1024u);
}

}  // namespace
}  // namespace tervalix
