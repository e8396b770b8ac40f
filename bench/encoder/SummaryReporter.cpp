// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/encoder/SummaryReporter.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

// Pads to `width` columns, counting UTF-8 characters rather than bytes (×, ÷ and ≥ are two bytes or more).
std::string pad(const std::string& text, size_t width) {
    size_t columns = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so a character counts once, at its
        // first byte: × is stored as C3 97 and adds one column, not two.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++columns;
        }
    }
    // Text that fills or overflows its column is not cut; it still gets one space, so that it
    // cannot run into the next column.
    return columns >= width ? text + " " : text + std::string(width - columns, ' ');
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string milliseconds(double seconds) {
    return fixed(seconds * 1e3, 3) + " ms";
}

}  // namespace

SummaryReporter::SummaryReporter(benchmark::BenchmarkReporter& inner, std::vector<Comparison> comparisons,
                                 std::vector<Breakdown> breakdowns)
    : inner_(inner), comparisons_(std::move(comparisons)), breakdowns_(std::move(breakdowns)) {}

// The inner reporter's answer is handed back unchanged, because the library runs no benchmarks
// when it is false.
bool SummaryReporter::ReportContext(const Context& context) {
    return inner_.ReportContext(context);
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // With repetitions, the median (reported after the single runs) is the figure that stays: on a
        // shared machine it shrugs off the odd run slowed down by a neighbour.
        if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) {
            continue;
        }
        // The key is the function name without arguments or repetition suffixes, so the names in
        // the comparisons and breakdowns must match that form. A later run of the same name
        // overwrites the earlier one, which is how the median replaces the single runs.
        Result& result = results_[run.run_name.function_name];
        // The adjusted time is per iteration in the run's own unit; dividing by the multiplier
        // gives seconds, e.g. 12.5 ms / 1000 = 0.0125.
        result.cpuSeconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // Without this, a counter absent from the newer run would keep its value from an older
        // one.
        result.counters.clear();
        for (const auto& [name, counter] : run.counters) {
            result.counters[name] = counter.value;
        }
    }
    inner_.ReportRuns(runs);
}

// The inner reporter finishes first, so that its closing output comes before the tables. They are
// built in memory and written in one go at the end.
void SummaryReporter::Finalize() {
    inner_.Finalize();
    std::ostringstream out;
    bool header = false;
    for (const Comparison& c : comparisons_) {
        const auto ours = results_.find(c.ours);
        const auto theirs = results_.find(c.theirs);
        if (ours == results_.end() || theirs == results_.end()) {
            continue;
        }
        if (!header) {
            out << "\nAgainst giflib, same input, same run (CPU time; above 1× ours is faster)\n"
                << "  " << pad("case", 34) << pad("ours", 16) << pad("giflib", 16) << pad("ours ÷ giflib", 15)
                << "target\n";
            header = true;
        }
        // A counter that a run did not report reads as 0 here, and the ratio below then becomes 0
        // instead of dividing by zero.
        const double a = ours->second.counters[c.counter];
        const double b = theirs->second.counters[c.counter];
        const double ratio = b > 0 ? a / b : 0;
        std::string verdict = "-";
        if (c.target > 0) {
            verdict = "≥ " + fixed(c.target, 0) + "×: " + (ratio >= c.target ? "met" : "MISSED");
        }
        out << "  " << pad(c.label, 34) << pad(fixed(a, 1) + " " + c.counter, 16)
            << pad(fixed(b, 1) + " " + c.counter, 16) << pad(fixed(ratio, 2) + "×", 15) << verdict << "\n";
    }
    header = false;
    for (const Breakdown& d : breakdowns_) {
        const auto whole = results_.find(d.whole);
        if (whole == results_.end()) {
            continue;
        }
        if (!header) {
            out << "\nStages, each measured alone, beside the whole\n";
            header = true;
        }
        out << "  " << d.label << ":";
        double sum = 0;
        // One stage without a result suppresses the sum, since a partial sum beside the whole
        // would mislead; the stages that did run are still listed.
        bool complete = true;
        for (const auto& [label, name] : d.stages) {
            const auto stage = results_.find(name);
            if (stage == results_.end()) {
                complete = false;
                continue;
            }
            sum += stage->second.cpuSeconds;
            out << " " << label << " " << milliseconds(stage->second.cpuSeconds) << ",";
        }
        if (complete) {
            out << " sum " << milliseconds(sum) << ";";
        }
        out << " whole " << milliseconds(whole->second.cpuSeconds) << "\n";
    }
    // Machine-readable formats keep stdout to themselves.
    std::ostream& target =
        dynamic_cast<benchmark::ConsoleReporter*>(&inner_) ? inner_.GetOutputStream() : std::cerr;
    target << out.str() << std::flush;
}
