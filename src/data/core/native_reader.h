// The reader of native mode data files as values: keyword lines for the set's
// record, one data line per sample (Y, DY, X, REPS, FX1, FX2, FX3), checked
// by the data conditioner. It takes its lines from a line source (the line
// preprocessor's, or a file's own lines) and hands back the record, the
// points and what the user is told, for the caller to store, log and show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "data/core/read_notice.h"

namespace tervalix {

// The lines of one data file as the reader takes them.
struct native_lines {
  // The next line (at most 1024 characters, no trailing blanks); false after the last.
  std::function<bool(std::string& line)> next;
  // Where the line read last stands ("line 3 of /folder/series.dat"), "" before the first.
  std::function<std::string()> place;
  // Whether the line read last came from an included file: a read error about it names its
  // place and quotes nothing of it.
  std::function<bool()> included;
  // Ends the lines; returns the number of errors met in them, which fail the read.
  std::function<int()> close;
};

// Where the new set will stand in the store: its number, which its points
// carry, and the place of its first point; and how many points to make room
// for at once.
// The most points a read makes room for at once: the count is a hint (a file
// of blank lines counts many), past which the points grow as they are read.
inline constexpr std::size_t kMostPointsReserved = 4'000'000;

struct native_read_place {
  int set_number = 1;
  int first_point = 1;
  std::size_t expected_points = 0;
};

struct native_read {
  bool accepted = false;  // read and conditioned: the set may be stored
  data_set_record record;
  std::vector<data_point> points;  // the set's own, its FIRST_POINT first
  read_notices notices;            // log lines and boxes, in the order they arose
};

// Reads every line of `lines` (the rest of a file after a line that fails
// too, so that the source counts its errors), then closes them. record_name
// becomes the record's FILENAME and, after its last folder separator, its
// HANDLE (unless the file sets them). quiet suppresses the conditioner's
// "Bad Variance Model" warning.
native_read read_native_lines(native_lines& lines, const std::string& record_name, const native_read_place& place,
                              bool quiet);

// The line ends of a file, counted over at most `most` bytes of it: at least
// one line feed for each sample the file holds itself.
struct line_ends {
  std::size_t line_feeds = 0, carriage_returns = 0;
};
line_ends count_line_ends(std::istream& in, std::uintmax_t most);

// Why a file with these line ends is not read at all ("" when it may be).
std::string why_line_ends_unreadable(const line_ends& ends);

// The log line and the box of a file the reader does not take at all.
read_notices native_file_refusal(const std::string& file_name, const std::string& reason);

// A file's own lines as a line source, for a reader with no preprocessor:
// each line cut to 1024 characters, its line end and trailing blanks
// removed; a line beginning with '#' is a line like any other.
native_lines plain_data_lines(const std::string& file_name);

}  // namespace tervalix
