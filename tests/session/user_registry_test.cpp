// The user registry: reading settings in every spelling, storing and removing
// them, and the working-folder change.
#include "session/user_registry.h"

#include <gtest/gtest.h>

#include <regex>

#include "session_fixture.h"

namespace tervalix {
namespace {

using testing_support::program_ended;
using testing_support::read_lines;
using testing_support::read_text;
using testing_support::write_text;

class UserRegistryTest : public testing_support::SessionTest {};

TEST_F(UserRegistryTest, ReadsEverySpellingOfASetting) {
  struct get_case { std::string file, key, value; };
  for (const auto& [file, key, value] : {
           get_case{"Editor=notepad.exe\n", "Editor", "notepad.exe"},
           {"Editor = notepad.exe\n", "Editor", "notepad.exe"},
           {"editor notepad.exe\n", "Editor", "notepad.exe"},
           {"Editor\tnotepad.exe\n", "Editor  ", "notepad.exe"},
           {"Editor = notepad.exe  \r\n", "EDITOR", "notepad.exe"},
           {" Editor = x\nEditorX = y\n", "Editor", ""},
           {"Editor\nEditor = later\n", "Editor", ""},
           {"Printer = a = b\n", "Printer", "a = b"},
           {"Printer a=b\n", "Printer", "a b"},
           {"Printer = a\tb\n", "Printer", "a b"},
           {"A = 1\nEditor = first\nEditor = second\n", "Editor", "first"},
           {"A = 1\n", "Editor", ""},
           {"Editor = " + std::string(1020, 'v') + "\n", "Editor", std::string(1015, 'v')},
       }) {
    write_text(registry(), file);
    EXPECT_EQ(USER_REGISTRY_GET(key), value) << file;
  }
}

TEST_F(UserRegistryTest, StoringPutsTheSettingFirstAndDropsEveryLineOfItsKey) {
  write_text(registry(), "A = 1\neditor = old\nB = 2\nEDITOR = older\nEditor=oldest\nEditor\tfirst\n");
  USER_REGISTRY_SET("Editor", "x");
  EXPECT_EQ(read_text(registry()), "Editor = x\nA = 1\nB = 2\n");
  EXPECT_EQ(testing_support::file_names_in(system()), std::vector<std::string>{"registry.ini"});
}

TEST_F(UserRegistryTest, RemovingDropsEveryLineAReadWouldAnswerForTheKey) {
  write_text(registry(), "Editor = a\nEditor=old\n\nremark line   \nEditor\tnew\nEditor\nEditorX = y\n" +
                             std::string(1100, 'r') + "\n");
  USER_REGISTRY_SET("Editor", "   ");
  EXPECT_EQ(read_lines(registry()),
            (std::vector<std::string>{"", "remark line", "EditorX = y", std::string(1024, 'r')}));
  EXPECT_EQ(USER_REGISTRY_GET("Editor"), "");
}

TEST_F(UserRegistryTest, AMissingRegistryEndsTheProgramWithItsName) {
  std::filesystem::remove(registry());
  queue_box_answer(kAnswerYes);
  EXPECT_THROW(USER_REGISTRY_GET("Editor"), program_ended);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "tervalix Serious Error");
  EXPECT_EQ(asked_questions()[1], "Could not open user registry\r" + registry());
}

TEST_F(UserRegistryTest, AFailedRenameEndsTheProgramNamingBothFiles) {
  std::filesystem::remove(registry());
  std::filesystem::create_directories(registry() + "/in the way");
  queue_box_answer(kAnswerYes);
  EXPECT_THROW(USER_REGISTRY_SET("A", "2"), program_ended);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_TRUE(std::regex_match(asked_questions()[1], std::regex("Could not write user registry\r" + registry() +
                                                                "\r" + system() + "[A-Y]{20}\\.ini")))
      << asked_questions()[1];
}

TEST_F(UserRegistryTest, MakeDefaultFolderChangesAndStoresByMode) {
  const std::string folder = root.folder() + "work";
  std::filesystem::create_directory(folder);

  MAKE_DEFAULT_FOLDER(folder, "Y");
  EXPECT_EQ(WORKING_FOLDER(), folder + "/");
  EXPECT_EQ(std::filesystem::current_path().string(), folder);
  EXPECT_EQ(read_lines(registry()).at(0), "Default_Folder = " + folder + "/");

  queue_box_answer(kAnswerNo);
  MAKE_DEFAULT_FOLDER(root.folder() + "data/", "?");  // changed, not stored
  EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");
  EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), folder + "/");
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "CD Question");
  EXPECT_EQ(asked_questions()[1], "Make this folder the default (YES) or (NO)?");

  MAKE_DEFAULT_FOLDER("../work", "n");  // relative to the data folder, kept by its full name
  EXPECT_EQ(WORKING_FOLDER(), folder + "/");
  EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), folder + "/");
}

TEST_F(UserRegistryTest, MakeDefaultFolderRecordsAMissingFolderAndChangesNothing) {
  const std::string missing = root.folder() + "no such folder";
  MAKE_DEFAULT_FOLDER(missing + "   ", "Y");
  const std::string line = "!CD to " + missing + " FAILED!";
  EXPECT_EQ(read_lines(session_files().command_file).back(), line);
  EXPECT_EQ(read_lines(session_files().log_file).back(), line);
  EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");
  EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), root.folder() + "data/");
}

}  // namespace
}  // namespace tervalix
