// The user registry: reading settings in every spelling, storing and removing
// them, and the working-folder change.
#include "session/user_registry.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/files.h"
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
  // The key must start its line and be a whole word, and the first such line answers even when it
  // has no value. After "key = " a further '=' is kept, but in "Printer a=b" it becomes a blank,
  // as a tab does. Lines are cut at 1024 characters: "Editor = " takes 9 of them, which leaves
  // 1015 for the value.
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
  // Four lines set the key, in different case and with different separators. All must go, or an
  // old value would come back once the new line was removed. The other lines keep their order.
  write_text(registry(), "A = 1\neditor = old\nB = 2\nEDITOR = older\nEditor=oldest\nEditor\tfirst\n");
  USER_REGISTRY_SET("Editor", "x");
  EXPECT_EQ(read_text(registry()), "Editor = x\nA = 1\nB = 2\n");
  // A new registry is first written under another name and then renamed; nothing of that may
  // remain beside it.
  EXPECT_EQ(testing_support::file_names_in(system()), std::vector<std::string>{"registry.ini"});
}

TEST_F(UserRegistryTest, RemovingDropsEveryLineAReadWouldAnswerForTheKey) {
  // A blank value removes the key. A bare "Editor" line goes too, since a read would answer it
  // with an empty value, while "EditorX" is another key and stays. Lines that are kept lose
  // trailing blanks and are cut at 1024 characters.
  write_text(registry(), "Editor = a\nEditor=old\n\nremark line   \nEditor\tnew\nEditor\nEditorX = y\n" +
                             std::string(1100, 'r') + "\n");
  USER_REGISTRY_SET("Editor", "   ");
  EXPECT_EQ(read_lines(registry()),
            (std::vector<std::string>{"", "remark line", "EditorX = y", std::string(1024, 'r')}));
  EXPECT_EQ(USER_REGISTRY_GET("Editor"), "");
}

TEST_F(UserRegistryTest, AMissingRegistryEndsTheProgramWithItsName) {
  std::filesystem::remove(registry());
  // The error is shown in a box before the program ends, so an answer must be waiting for it.
  queue_box_answer(kAnswerYes);
  // The end of the program arrives here as an exception, which lets the test go on and look at the
  // message.
  EXPECT_THROW(USER_REGISTRY_GET("Editor"), program_ended);
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "tervalix Serious Error");
  EXPECT_EQ(asked_questions()[1], "Could not open user registry\r" + registry());
}

TEST_F(UserRegistryTest, AFailedRenameEndsTheProgramNamingBothFiles) {
  std::filesystem::remove(registry());
  // A folder that is not empty takes the registry's name, so a file cannot be renamed over it.
  std::filesystem::create_directories(registry() + "/in the way");
  queue_box_answer(kAnswerYes);
  EXPECT_THROW(USER_REGISTRY_SET("A", "2"), program_ended);
  ASSERT_EQ(asked_questions().size(), 2u);
  // The name of the new file differs from run to run, twenty capitals from A to Y, so the message
  // is matched by a pattern.
  EXPECT_TRUE(std::regex_match(asked_questions()[1], std::regex("Could not write user registry\r" + registry() +
                                                                "\r" + system() + "[A-Y]{20}\\.ini")))
      << asked_questions()[1];
}

TEST_F(UserRegistryTest, MakeDefaultFolderChangesAndStoresByMode) {
  const std::string folder = root.folder() + "work";
  std::filesystem::create_directory(folder);

  // With "Y" the folder is stored without a question. It gets a final slash, and its setting
  // becomes the first line of the registry.
  MAKE_DEFAULT_FOLDER(folder, "Y");
  EXPECT_EQ(WORKING_FOLDER(), folder + "/");
  EXPECT_EQ(session_folder(), folder + "/");
  EXPECT_EQ(read_lines(registry()).at(0), "Default_Folder = " + folder + "/");

  queue_box_answer(kAnswerNo);
  // With "?" the user is asked; the answer No still changes the working folder but leaves the
  // stored default alone.
  MAKE_DEFAULT_FOLDER(root.folder() + "data/", "?");  // changed, not stored
  EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");
  EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), folder + "/");
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "CD Question");
  EXPECT_EQ(asked_questions()[1], "Make this folder the default (YES) or (NO)?");

  // Relies on the call before having left the session in the data folder, from which "../work"
  // leads to the folder made above. With "n" nothing is asked or stored.
  MAKE_DEFAULT_FOLDER("../work", "n");  // relative to the data folder, kept by its full name
  EXPECT_EQ(WORKING_FOLDER(), folder + "/");
  EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), folder + "/");
}

TEST_F(UserRegistryTest, MakeDefaultFolderRecordsAMissingFolderAndChangesNothing) {
  const std::string missing = root.folder() + "no such folder";
  // The trailing blanks are dropped and do not show in the recorded line, while those inside the
  // name are kept.
  MAKE_DEFAULT_FOLDER(missing + "   ", "Y");
  const std::string line = "!CD to " + missing + " FAILED!";
  EXPECT_EQ(read_lines(session_files().command_file).back(), line);
  EXPECT_EQ(read_lines(session_files().log_file).back(), line);
  // The folder in use and the stored default both stay at the data folder, even though "Y" asked
  // for storing.
  EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");
  EXPECT_EQ(USER_REGISTRY_GET("Default_Folder"), root.folder() + "data/");
}

// A folder whose name holds a line break, reached directly or by a relative
// name through a link, is refused before the registry or the history holds
// it: its lines would be read as settings or replayed as commands.
TEST_F(UserRegistryTest, AFolderNameWithALineBreakIsRefused) {
  const std::string planted = root.folder() + "p\nDOS touch M\nq";
  std::filesystem::create_directory(planted);
  // The link has a harmless name itself; only the folder it leads to holds the line breaks, so the
  // check has to look at the resolved name.
  std::filesystem::create_directory_symlink(planted, root.folder() + "data/link");
  const std::vector<std::string> registry_before = read_lines(registry());
  const std::vector<std::string> history_before = read_lines(session_files().command_file);
  const std::string start_folder = session_folder();
  // The relative name "link" is looked up from the session's folder, so that must be the data
  // folder before the loop starts.
  enter_session_folder(root.folder() + "data/");
  for (const std::string& folder : {planted, std::string("link")}) {
    clear_question_record();
    queue_box_answer(kAnswerYes);
    MAKE_DEFAULT_FOLDER(folder, "Y");
    ASSERT_EQ(asked_questions().size(), 2u) << folder;
    EXPECT_EQ(asked_questions()[0], "Name Refused");
    // A control character is shown as '^' and the character 64 places on: a line break is 10, and
    // 74 is 'J'. Through the link the name is the resolved one with its final slash, while the
    // direct name is refused as it was given.
    EXPECT_EQ(asked_questions()[1], "The name\r" + root.folder() +
                                        "p^JDOS touch M^Jq" + (folder == "link" ? "/" : "") +
                                        "\rholds a line break or another control character and cannot be used.");
    EXPECT_EQ(WORKING_FOLDER(), root.folder() + "data/");
    EXPECT_EQ(session_folder(), root.folder() + "data/");
  }
  EXPECT_EQ(read_lines(registry()), registry_before);
  EXPECT_EQ(read_lines(session_files().command_file), history_before);
  enter_session_folder(start_folder);
}

// Every control character is refused where a name enters, and a file chosen
// in a dialog with such a name counts as no choice; other names pass.
TEST_F(UserRegistryTest, NamesWithControlCharactersAreRefused) {
  // The name with a zero byte is built with its length, 3, since a plain literal would end at the
  // zero and leave only "a". The last two hold an escape and a delete character.
  for (const std::string& name : std::vector<std::string>{"a\nb", "a\rb", "a\tb", std::string("a\0b", 3), "a\x1b[2Jb", "a\x7f"}) {
    clear_question_record();
    queue_box_answer(kAnswerYes);
    EXPECT_TRUE(refused_name(name)) << name;
    EXPECT_EQ(asked_questions().size(), 2u) << name;
  }
  // The bytes of accented letters lie above 0x7f and are no control characters. An empty name
  // passes as well, without a question.
  for (const std::string& name :
       std::vector<std::string>{"plain.dat", "with blanks and 'quotes'.dat", "caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.dat", ""}) {
    clear_question_record();
    EXPECT_FALSE(refused_name(name)) << name;
    EXPECT_TRUE(asked_questions().empty()) << name;
  }
  clear_question_record();
  queue_file_answer(root.folder() + "data/two\nlines.dat");
  queue_box_answer(kAnswerYes);
  // The refusal gives the same empty string as a cancelled dialog, so callers need to handle only
  // one case of no choice.
  EXPECT_EQ(choose_file_in_working_folder({.kind = FileDialogRequest::kOpen, .title = "Open", .filters = "", .default_name = ""}), "");
  // The dialog's own entries come first in the record, so the refusal text is looked for at its
  // end.
  EXPECT_EQ(asked_questions().back(),
            "The name\r" + root.folder() + "data/two^Jlines.dat\rholds a line break or another control character and "
            "cannot be used.");
}

}  // namespace
}  // namespace tervalix
