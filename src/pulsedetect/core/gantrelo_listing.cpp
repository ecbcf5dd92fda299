// The Gantrelo listing of the cluster algorithm's pulse and valley tables.
#include "pulsedetect/core/gantrelo_listing.h"

#include <cmath>

#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

// Turns finished pulse and valley tables into the lines of a printed report, without changing the
// tables. The pulse section comes first, and its return value decides whether the valley section
// follows. Each section writes its rows, then either an overflow line that ends the report or a
// count, and with two or more rows the means and SDs. Those statistics all come from the one
// routine below, which also serves callers outside through the header.
void GANTRELO_MEAN_SD(const std::vector<float>& values, float& mean, float& sd) {
  mean = 0.0f;
  sd = 0.0f;
  float sum = 0.0f;
  int counted = 0;
  for (float v : values) {
    // Floats next to -1 lie about 6E-8 away, so this tolerance skips exactly -1.0 and nothing
    // else. The same test must stand in both loops, or the squares would not match the count.
    if (std::fabs(v + 1.0f) >= 1.0E-8f) {
      sum += v;
      ++counted;
    }
  }
  // With nothing counted the mean stays 0 instead of dividing by zero.
  if (counted >= 1) mean = sum / static_cast<float>(counted);
  if (counted < 2) return;
  float squares = 0.0f;
  for (float v : values) {
    if (std::fabs(v + 1.0f) >= 1.0E-8f) squares += (v - mean) * (v - mean);
  }
  // The sample SD, divided by one less than the count: 2, -1, 4 counts two values, with mean 3,
  // squares 2 and SD 1.414.
  sd = std::sqrt(squares / static_cast<float>(counted - 1));
}

namespace {

// The mean and SD line of one column of the pulse or valley table.
template <typename Row>
void add_mean_sd_line(std::vector<std::string>& listing, const char* format, const std::vector<Row>& rows,
                      float Row::*column, float scale = 1.0f) {
  // The member pointer picks the column, so pulse and valley rows share this code.
  std::vector<float> values;
  for (const Row& row : rows) values.push_back(row.*column);
  float mean = 0, sd = 0;
  GANTRELO_MEAN_SD(values, mean, sd);
  // The scale is applied after the statistics, so that the -1.0 mark is still recognised in the
  // unscaled values.
  append_records(listing, format_values(format, mean * scale, sd * scale));
}

// The pulse section; false when the table overflowed.
bool add_pulse_lines(std::vector<std::string>& listing, const cluster_tables& tables) {
  const cluster_parameters& par = tables.parameters;
  // Each slash in the format starts a new line of the listing. The t-scores print without a sign
  // because the up and down passes store their absolute values in the parameters before the tables
  // are filled.
  append_records(listing,
                 format_values("(' MINIMUM SIZE OF PEAK = ',I5,/,' MINIMUM SIZE OF NADIR = ',I5,/,"
                               "' T-SCORE TO DETECT UPWARD PEAK   = ',F10.2,/,"
                               "' T-SCORE TO DETECT DOWNWARD PEAK = ',F10.2,/,"
                               "' MINIMUM DATA VALUE FOR A PEAK   = ',F10.2,/,'                      PEAKS',/,"
                               "'       POSITION     WIDTH   LARGEST LARGEST% MEAN%    AREA','  L INCREASE')",
                               par.p, par.q, par.t_up, par.t_down, par.minimum_peak));
  const std::vector<cluster_pulse_row>& rows = tables.pulses;
  // The values must keep the order of the format: three integers, then six reals. r.end is the
  // first point after the run, so a pulse printed as 4-9 with DT 10 has width 50.
  for (const cluster_pulse_row& r : rows)
    append_records(listing, format_values("(1X,I5,' (',I5,'-',I5,')',F8.1,F9.3,2F8.1,2F9.3)", r.top, r.start, r.end,
                                          r.width, r.largest, r.largest_percent, r.mean_percent, r.area, r.increase));
  // The flag decides, not the row count: a table that is exactly full is still complete. The
  // valleys were not searched for in this case, so false keeps their section out.
  if (tables.too_many_pulses) {
    append_records(listing, format_values("(' MORE THAN ',I5,' PEAKS')", kMaxClusterPulses));
    return false;
  }
  const int count = static_cast<int>(rows.size());
  append_records(listing, format_values("(' FOUND ',I5,' PEAKS')", count));
  // One pulse has no interval and no spread; true still lets the valleys follow.
  if (count < 2) return true;
  // The interval from the previous pulse's top, in grid points as a real.
  std::vector<float> intervals;
  // Tops at 5, 12 and 21 give intervals 7 and 9. Each pulse starts after the end of the one
  // before, so no interval can be -1 and be skipped.
  for (int i = 1; i < count; ++i)
    intervals.push_back(static_cast<float>(rows[static_cast<std::size_t>(i)].top) -
                        static_cast<float>(rows[static_cast<std::size_t>(i) - 1].top));
  float mean = 0, sd = 0;
  GANTRELO_MEAN_SD(intervals, mean, sd);
  // DT turns grid points into time: mean 8 and SD 1.414 with DT 10 print as 80.000 and 14.142. Two
  // pulses give one interval, whose SD is 0.
  append_records(listing, format_values("(' MEAN INTERVAL BETWEEN PEAKS = ',F10.3,' +/- ',F10.3)", mean * tables.DT,
                                        sd * tables.DT));
  add_mean_sd_line(listing, "(' MEAN PEAK WIDTH = ',F10.3,' +/- ',F10.3)", rows, &cluster_pulse_row::width);
  add_mean_sd_line(listing, "(' PEAK HEIGHT = ',F10.3,' +/- ',F10.3)", rows, &cluster_pulse_row::largest);
  add_mean_sd_line(listing, "(' PEAK HEIGHT AS % INCREASE = ',F10.3,' +/- ',F10.3)", rows,
                   &cluster_pulse_row::largest_percent);
  add_mean_sd_line(listing, "(' MEAN PEAK HEIGHT AS % INCREASE = ',F10.3,' +/- ',F10.3)", rows,
                   &cluster_pulse_row::mean_percent);
  add_mean_sd_line(listing, "(' AREA = ',F10.3,' +/- ',F10.3)", rows, &cluster_pulse_row::area);
  add_mean_sd_line(listing, "(' MEAN LARGEST VALUE AS INCREASE ABOVE BASAL = ',F10.3,' +/- ',F10.3)", rows,
                   &cluster_pulse_row::increase);
  return true;
}

void add_valley_lines(std::vector<std::string>& listing, const cluster_tables& tables) {
  listing.insert(listing.end(), {"", "", "                 VALLEYS", "       POSITION      WIDTH    NADIR    MEAN"});
  const std::vector<cluster_valley_row>& rows = tables.valleys;
  // The rows found before an overflow are still listed, as for the pulses.
  for (const cluster_valley_row& r : rows)
    append_records(listing, format_values("(1X,I5,' (',I5,'-',I5,')',F9.1,2F9.3)", r.bottom, r.start, r.end, r.width,
                                          r.nadir, r.mean));
  if (tables.too_many_valleys) {
    append_records(listing, format_values("(' MORE THAN ',I5,' VALLEYS')", kMaxClusterPulses));
    return;
  }
  const int count = static_cast<int>(rows.size());
  append_records(listing, format_values("(' FOUND ',I5,' VALLEYS')", count));
  if (count < 2) return;
  // The summary takes the mean level before the nadir, the reverse of the row's columns.
  add_mean_sd_line(listing, "(' AVERAGE VALLEY WIDTH = ',F10.3,' +/- ',F10.3)", rows, &cluster_valley_row::width);
  add_mean_sd_line(listing, "(' AVERAGE VALLEY MEAN LEVEL = ',F10.3,' +/- ',F10.3)", rows, &cluster_valley_row::mean);
  add_mean_sd_line(listing, "(' AVERAGE NADIR = ',F10.3,' +/- ',F10.3)", rows, &cluster_valley_row::nadir);
}

}  // namespace

std::vector<std::string> gantrelo_cluster_lines(const cluster_tables& tables) {
  std::vector<std::string> listing;
  if (add_pulse_lines(listing, tables)) add_valley_lines(listing, tables);
  return listing;
}

}  // namespace tervalix
