// The secretion summary every pulse analysis appends to its listing: area and
// average of the data, secretion half-width, the predicted pulses with their
// statistics, and four information criteria of the fit (also stored in the
// record's REAL(30..33)).
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "data/core/data_set.h"

namespace tervalix {

// Appends the summary to the existing listing; FX1 must hold the model
// concentrations. Returns 0, or 1 (nothing written, record unchanged) when
// the listing cannot be opened or the record's counts or indexes are
// unusable. Criteria that come out non-finite are not stored.
int SECRETION_SUMMARY(const std::string& listing_name, data_set_record& record,
                      std::span<const data_point> points);
// The same into a listing of the caller's: 1 (nothing written, record
// unchanged) only for unusable counts or indexes.
int SECRETION_SUMMARY(std::ostream& listing, data_set_record& record, std::span<const data_point> points);

// Writes the statistics block of values(1..count) (mean, population SD, N,
// biased skewness and excess kurtosis, median) and sorts those values
// ascending in place. Nothing for a count of 0 or less.
void DESCRIPTIVE_STATS_LINE(const std::string& label, std::span<float> values, int count,
                            std::ostream& listing);

}  // namespace tervalix
