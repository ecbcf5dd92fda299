// File-name field expansion of batch job templates and the parameter-line
// parser that feeds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/process.h"
#include "shell/file_name_fields.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix {
namespace {

parameter_fields fields_of(std::initializer_list<std::string> values) {
  parameter_fields fields;
  std::size_t i = 0;
  for (const std::string& value : values) fields[i++] = value;
  return fields;
}

std::string expanded(std::string line, const parameter_fields& fields, char separator) {
  EXPAND_FILE_NAME_FIELDS(line, fields, separator);
  return line;
}

TEST(FileNameFields, EveryFormOfTheWorkedExampleAndItsLinuxTwin) {
  struct {
    const char* field;
    char separator;
    const char* line;
    const char* result;
  } cases[] = {
      {"C:\\data\\s12.dat", '\\', "%1 %~dpnx1", "C:\\data\\s12.dat C:\\data\\s12.dat"},
      {"C:\\data\\s12.dat", '\\', "%~d1 %drive%1", "C: C:"},
      {"C:\\data\\s12.dat", '\\', "%~p1 %path%1", "\\data\\ \\data\\"},
      {"C:\\data\\s12.dat", '\\', "%~nx1|%~n1|%name%1", "s12.dat|s12|s12"},
      {"C:\\data\\s12.dat", '\\', "%~x1 %extension%1", ".dat .dat"},
      {"C:\\data\\s12.dat", '\\', "%~dpn1 %~dp1", "C:\\data\\s12 C:\\data\\"},
      // A point in a folder name counts when the file name has none.
      {"C:\\data\\run.01\\s12", '\\', "%~dpn1|%~dp1|%~x1", "C:\\data\\run|C:\\data\\|.01\\s12"},
      {"C:\\a\\b.dat", '\\', "SAVE_AS_LOG %~dpn1.log", "SAVE_AS_LOG C:\\a\\b.log"},
      {"b.dat", '\\', "[%~dp1][%~p1][%~d1] %~nx1", "[][][] b.dat"},
      {"C:\\a\\b", '\\', "[%~x1] %~n1", "[] b"},
      {"C:b.dat", '\\', "%~d1 %~nx1 [%~p1]", "C: b.dat []"},
      {"C:\\x\\y.z", '\\', "%name%1 %extension%1", "y .z"},
      // Our own paths.
      {"/home/r/data/s12.dat", '/', "READ_NATIVE %~dpnx1", "READ_NATIVE /home/r/data/s12.dat"},
      {"/home/r/data/s12.dat", '/', "%~dp1%~n1.csv [%~d1] %~p1", "/home/r/data/s12.csv [] /home/r/data/"},
      {"/home/r/run.01/s12", '/', "%~dpn1 %~x1", "/home/r/run .01/s12"},
      {"b c.dat", '/', "WRITE_CSV %~n1.csv", "WRITE_CSV b c.csv"},
      // Forms that are no placeholder of a filled field stay as written.
      {"a.dat", '/', "%0 %~f1 % %~dpnx10", "%0 %~f1 % a.dat0"},
      {"a.dat", '/', "no placeholder here", "no placeholder here"},
      // An upper-case form is replaced only beside its lower-case twin.
      {"/d/b.dat", '/', "%~NX1", "%~NX1"},
      {"/d/b.dat", '/', "%~NX1 %~nx1", "b.dat b.dat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expanded(c.line, fields_of({c.field}), c.separator), c.result) << c.field << " in " << c.line;
  }
}

TEST(FileNameFields, StopsAtTheFirstEmptyField) {
  EXPECT_EQ(expanded("%1 %2 %3", fields_of({"a", "b"}), '/'), "a b %3");
  EXPECT_EQ(expanded("%1 %2 %3", fields_of({"a", "", "c"}), '/'), "a %2 %3");
  EXPECT_EQ(expanded("%1", parameter_fields{}, '/'), "%1");
}

TEST(FileNameFields, AValueHoldingItsOwnPlaceholderIsNotExpandedAgain) {
  EXPECT_EQ(expanded("x %1 y %1", fields_of({"p%1q"}), '/'), "x p%1q y p%1q");
  // A later field's placeholder inside a value is filled on that field's turn.
  EXPECT_EQ(expanded("%1", fields_of({"<%2>", "two"}), '/'), "<two>");
}

TEST(FileNameFields, ALineIsCutAt1024Characters) {
  const std::string line = "%1" + std::string(1000, 'x');
  const std::string result = expanded(line, fields_of({std::string(100, 'v')}), '/');
  EXPECT_EQ(result.size(), 1024u);
  EXPECT_EQ(result.substr(0, 100), std::string(100, 'v'));
}

TEST(ParameterFields, SplitsBlanksAndDoubleQuotes) {
  struct {
    const char* line;
    parameter_fields fields;
  } cases[] = {
      {"a.dat", fields_of({"a.dat"})},
      {"  \"b c.dat\"   d.dat", fields_of({"b c.dat", "d.dat"})},
      {"a \"\" c", fields_of({"a", "", "c"})},
      // Without its closing quote a field is empty; the next takes the word after the quote.
      {"a \"b c", fields_of({"a", "", "b", "c"})},
      {"x\"y z", fields_of({"x\"y", "z"})},
      {"1 2 3 4 5 6 7 8 9 10 11", fields_of({"1", "2", "3", "4", "5", "6", "7", "8", "9"})},
      {"", parameter_fields{}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_parameter_fields(c.line), c.fields) << c.line;
}

// Filled into a line the command interpreter reads, a plain name or number
// (letters, digits, ._-+,:/=@% and blanks) is the text of one word wherever
// its placeholder stands (bare, in double or single quotes, after a
// backslash): the shell prints it as it stands.
TEST(FileNameFields, PlainValuesFilledForTheShellAreOneWord) {
  testing_support::scratch_root scratch;
  // (A value shaped as an option, "-n", is left out: see the filler's test;
  // a negative number is a value.)
  const char* values[] = {"s12.dat", "x y  z", "-0.5", "a_b-c+d,e:f=h@i%j", "M\xc3\xbcller 2.dat", "%1"};
  struct {
    const char* line;
    const char* before;
    const char* after;
  } places[] = {{"printf '[%s]' %1", "", ""},          {"printf '[%s]' \"<%1>\"", "<", ">"},
                {"printf '[%s]' '<%1>'", "<", ">"},    {"printf '[%s]' \\%1", "", ""},
                {"printf '[%s]' %~nx1%1", "", ""}};
  for (const char* value : values) {
    for (const auto& place : places) {
      std::string line = place.line;
      std::string refused;
      ASSERT_TRUE(expand_file_name_fields_for_shell(line, {value}, '/', refused)) << line << " " << value;
      ProcessRequest request;
      request.arguments = {"/bin/sh", "-c", line + " > out.txt"};
      request.working_folder = scratch.folder();
      ASSERT_EQ(run_program(request).exit_code, 0) << line;
      const std::string word = std::string(place.before) + value + place.after;
      const bool twice = std::string(place.line).find("%~nx1") != std::string::npos;
      EXPECT_EQ(testing_support::read_text(scratch.file("out.txt")), "[" + (twice ? word + word : word) + "]")
          << place.line << " with " << value << ": " << line;
    }
  }
  // Inside $( ) the quoting is not followed: a value with blanks is refused
  // and the line kept; one without goes in.
  std::string nested = "echo $(basename %1)";
  std::string refused;
  EXPECT_FALSE(expand_file_name_fields_for_shell(nested, {"a b"}, '/', refused));
  EXPECT_EQ(nested, "echo $(basename %1)");
  EXPECT_EQ(refused, "a b");
  EXPECT_TRUE(expand_file_name_fields_for_shell(nested, {"/d/s12.dat"}, '/', refused));
  EXPECT_EQ(nested, "echo $(basename /d/s12.dat)");
}

// A value that holds any character a shell gives a meaning to is never
// written into a line the command interpreter reads, wherever its
// placeholder stands and whichever part of it the placeholder names: the
// line stays as it was and the refused value is the one filled in.
TEST(FileNameFields, ValuesHoldingShellCharactersAreNeverFilledForTheShell) {
  const std::string meaningful = "$`();&|<>\\\"'{}*?[]~!#\n\t^";
  const char* lines[] = {"echo %1", "echo \"%1\"", "echo '%1'", "echo \\%1", "echo $%1", "echo %~n1.txt"};
  for (char c : meaningful) {
    const std::string value = std::string("d/a") + c + "b";
    for (const char* template_line : lines) {
      std::string line = template_line;
      std::string refused;
      EXPECT_FALSE(expand_file_name_fields_for_shell(line, {value}, '/', refused)) << template_line << " " << c;
      EXPECT_EQ(line, template_line);
      EXPECT_EQ(refused, std::string(template_line).find("%~n1") != std::string::npos ? value.substr(2) : value);
    }
  }
}

}  // namespace
}  // namespace tervalix
