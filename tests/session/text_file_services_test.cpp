// Editing and printing through configured programs and the kit, the printout's
// header, and the command prompt's folder and search path.
#include "session/text_file_services.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "session/user_registry.h"
#include "session_fixture.h"

namespace tervalix {
namespace {

using testing_support::read_lines;
using testing_support::write_script;
using testing_support::write_text;
namespace fs = std::filesystem;

// The tests put a small shell script where the user's editor, printer or terminal would be and
// read back what it wrote. So they check the argument list as a started program sees it, after all
// splitting and quoting.
class TextFileServicesTest : public testing_support::SessionTest {
 protected:
  // A program that records its arguments, one a line.
  std::string recorder() {
    const std::string script = root.folder() + "record";
    // One argument a line keeps "a b" as one argument apart from "a" and "b" as two. The record is
    // overwritten by each run, so it holds the last start only.
    write_script(script, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + recorded());
    return script;
  }
  std::string recorded() { return root.folder() + "arguments.txt"; }
};

TEST_F(TextFileServicesTest, ConfiguredEditorAndPrinterGetTheFileAsOneLastArgument) {
  const std::string file = "/tmp/My Data/run.lst";
  struct command_case { std::string key, setting; std::vector<std::string> arguments; };
  for (const auto& [key, setting, arguments] : {
           command_case{"Editor", recorder(), {file}},
           {"Editor", recorder() + " --line 3 \"a b\"", {"--line", "3", "a b", file}},
           {"Printer", recorder() + " -d lab", {"-d", "lab", file}},
       }) {
    // Both keys are set on every pass, the one not under test to an empty value, so a call that
    // looked up the wrong key would leave no record.
    USER_REGISTRY_SET("Editor", key == "Editor" ? setting : "");
    USER_REGISTRY_SET("Printer", key == "Printer" ? setting : "");
    // Without this a program that failed to start would pass or fail on the arguments of the case
    // before.
    fs::remove(recorded());
    // The editor's name is given with three trailing blanks and expected without them, while the
    // blank inside "My Data" must not split it.
    if (key == "Editor")
      EDIT_TEXT_FILE(file + "   ", 1);
    else
      PRINT_TEXT_FILE("Caption", "Second", file);
    // For the second case the setting splits into --line, 3 and a b, the quotes gone, and the file
    // follows as the fourth line.
    EXPECT_EQ(read_lines(recorded()), arguments) << setting;
  }
  EXPECT_TRUE(asked_questions().empty());
}

// A file named as an option reaches the configured editor or printer as a
// file: "./" goes before it, as before no other name.
TEST_F(TextFileServicesTest, AFileNamedAsAnOptionReachesTheEditorAndPrinterAsAFile) {
  // Only a '-' at the very start counts: "/tmp/-x.lst" begins with a slash and is passed on
  // unchanged, while a lone "-" gets "./" too.
  const struct {
    const char* file;
    const char* given;
  } names[] = {
      {"--help", "./--help"}, {"-oPAYLOAD.lst", "./-oPAYLOAD.lst"}, {"-", "./-"},
      {"run-1.lst", "run-1.lst"}, {"/tmp/-x.lst", "/tmp/-x.lst"},
  };
  for (const char* key : {"Editor", "Printer"}) {
    USER_REGISTRY_SET("Editor", key == std::string("Editor") ? recorder() + " --line 3" : "");
    USER_REGISTRY_SET("Printer", key == std::string("Printer") ? recorder() + " -d lab" : "");
    for (const auto& row : names) {
      fs::remove(recorded());
      if (key == std::string("Editor"))
        EDIT_TEXT_FILE(row.file, 1);
      else
        PRINT_TEXT_FILE("Caption", "Second", row.file);
      const std::vector<std::string> recorded_arguments = read_lines(recorded());
      // An assertion and not an expectation, since back() on an empty vector is undefined.
      ASSERT_FALSE(recorded_arguments.empty()) << key << " " << row.file;
      EXPECT_EQ(recorded_arguments.back(), row.given) << key;
      // Two arguments from the setting and one file make three, so "./" is joined to the name and
      // no extra "--" is put before it.
      EXPECT_EQ(recorded_arguments.size(), 3u) << key << " " << row.file;
    }
  }
  EXPECT_TRUE(asked_questions().empty());
}

TEST_F(TextFileServicesTest, ABlankNameAsksForTheFileAndACancelDoesNothing) {
  USER_REGISTRY_SET("Editor", recorder());
  // An empty answer is the cancelled dialog.
  queue_file_answer("");
  // The name starts with a blank, which is enough for it to count as blank although text follows;
  // the dialog is asked all the same.
  EDIT_TEXT_FILE(" x.txt", 0);
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"Select a file to edit", "*.*"}));
  EXPECT_FALSE(fs::exists(recorded()));
  EXPECT_EQ(session_folder(), WORKING_FOLDER());

  // A chosen file that does not exist prints nothing and leaves no scratch file.
  const auto temp_files = testing_support::file_names_in(temp());
  queue_file_answer(root.folder() + "chosen.txt");
  EXPECT_FALSE(PRINT_TEXT_FILE("", "", ""));
  // The edit dialog left two entries in the record, its title and its filter, so the title of the
  // print dialog is entry 2.
  EXPECT_EQ(asked_questions().at(2), "Select a file to print");
  EXPECT_EQ(testing_support::file_names_in(temp()), temp_files);
}

TEST_F(TextFileServicesTest, PrintFileHasCaptionsVersionLineAndCutLines) {
  const std::string listing = root.folder() + "run.lst";
  const std::string print_file = root.folder() + "print.txt";
  // Three lines, one for each rule: trailing blanks and a carriage return are cut from the first,
  // the empty one is kept, and 1500 characters are cut to 1024.
  write_text(listing, "first   \r\n\n" + std::string(1500, 'x') + "\n");
  struct header_case { std::string caption1, caption2; std::vector<std::string> head; };
  // A caption that is empty or all blanks gives no line at all, so the first case starts with the
  // version line. An empty line closes the header in both cases.
  for (const auto& [caption1, caption2, head] : {
           header_case{"", "  ", {"Software Version_20090124", ""}},
           {"Cluster  ", "run.dat", {"Cluster", "Software Version_20090124", "run.dat", ""}},
       }) {
    ASSERT_TRUE(WRITE_PRINT_FILE(caption1, caption2, listing, print_file));
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), {"first", "", std::string(1024, 'x')});
    EXPECT_EQ(read_lines(print_file), expected);
  }
  // The loop left a print file behind; it has to go first, or the check below could not tell that
  // a missing listing creates none.
  fs::remove(print_file);
  EXPECT_FALSE(WRITE_PRINT_FILE("", "", root.folder() + "missing.lst", print_file));
  EXPECT_FALSE(fs::exists(print_file));
}

TEST_F(TextFileServicesTest, PrintingToPdfShowsTheHeaderLines) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  const std::string listing = root.folder() + "run.lst";
  const std::string pdf = root.folder() + "out.pdf";
  write_text(listing, "Pulse  Height\n1  2.5\n");
  set_printout_pdf_file(pdf);
  PRINT_TEXT_FILE("Cluster", "run.dat", listing);
  // Comes before the first assertion, because a failed one leaves the test at once and the PDF
  // setting would stay on.
  set_printout_pdf_file("");
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + root.folder() + "out.txt'").c_str()), 0);
  std::vector<std::string> lines;
  // The layout option pads lines with blanks, which are cut at both ends here. On a line of blanks
  // only, the first erase takes everything, and the second starts at npos + 1, which is 0, and is
  // harmless.
  for (std::string line : read_lines(root.folder() + "out.txt")) {
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 5u);
  // Only the first five lines are compared. The two blanks of "Pulse  Height" come back as one,
  // since the text is rebuilt from positions on the page.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"Cluster", "Software Version_20090124", "run.dat", "Pulse Height", "1 2.5"}));
  // The printout's scratch file is gone, and was registered for termination.
  auto kill = read_lines(session_files().kill_file);
  ASSERT_EQ(kill.size(), 3u);
  // rfind with start 0 can match only at the start, so it tests that the scratch file lies in the
  // session's temp folder.
  EXPECT_TRUE(kill[2].rfind(temp(), 0) == 0 && kill[2].ends_with(".txt")) << kill[2];
  EXPECT_FALSE(fs::exists(kill[2]));
}

TEST_F(TextFileServicesTest, CommandPromptOpensInTheWorkingFolderWithTheRootFolderLastOnThePath) {
  const std::string bin = root.folder() + "bin";
  fs::create_directories(bin);
  write_script(bin + "/x-terminal-emulator", "pwd > " + recorded() + "\necho \"$PATH\" >> " + recorded() + "\n");
  const std::string path = std::getenv("PATH");
  // The folder goes before the rest of the path so that this x-terminal-emulator is found ahead of
  // an installed one. The old value is put back right after the call.
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  OPEN_COMMAND_PROMPT();
  setenv("PATH", path.c_str(), 1);
  // The first line is the folder the terminal was started in, which pwd prints without a final
  // slash; the second is the path, with the root folder added at its end.
  EXPECT_EQ(read_lines(recorded()),
            (std::vector<std::string>{root.folder() + "data", bin + ":" + path + ":" + root.folder()}));
  EXPECT_EQ(session_folder(), WORKING_FOLDER());
}

// The registry's terminal comes first; without one the common terminals are
// tried in turn; with none at all the user is told.
TEST_F(TextFileServicesTest, CommandPromptStartsTheFirstTerminalThereIsOrSaysThereIsNone) {
  const std::string bin = root.folder() + "bin";
  fs::create_directories(bin);
  const std::string path = std::getenv("PATH");
  // With this one folder as the whole path no installed terminal can be found. The scripts below
  // still run, as their own commands are shell built-ins.
  setenv("PATH", bin.c_str(), 1);
  USER_REGISTRY_SET("Terminal", recorder() + " --title \"razevir shell\"");
  OPEN_COMMAND_PROMPT();
  EXPECT_EQ(read_lines(recorded()), (std::vector<std::string>{"--title", "razevir shell"}));

  USER_REGISTRY_SET("Terminal", "");
  fs::remove(recorded());
  // Now xterm is the only known terminal on the path, so it is reached whatever names are tried
  // before it.
  write_script(bin + "/xterm", "echo xterm > " + recorded() + "\n");
  OPEN_COMMAND_PROMPT();
  EXPECT_EQ(read_lines(recorded()), std::vector<std::string>{"xterm"});
  EXPECT_TRUE(asked_questions().empty());

  fs::remove(bin + "/xterm");
  queue_box_answer(kAnswerYes);
  OPEN_COMMAND_PROMPT();
  setenv("PATH", path.c_str(), 1);
  // One box makes two entries, its title and its text, so two entries mean the user was told once.
  ASSERT_EQ(asked_questions().size(), 2u);
  EXPECT_EQ(asked_questions()[0], "Command Shell");
  EXPECT_EQ(session_folder(), WORKING_FOLDER());
}

}  // namespace
}  // namespace tervalix
