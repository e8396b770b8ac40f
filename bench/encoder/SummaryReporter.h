// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// One figure of ours set against giflib's for the same work, read from a rate counter of both runs.
struct Comparison {
    std::string label;  // what a reader sees, e.g. "LZW photo, code size 8"
    std::string ours;   // benchmark names
    std::string theirs;
    std::string counter;  // the rate counter both report, e.g. "MB/s"
    double target = 0;    // least acceptable ours ÷ theirs; 0 when there is none
};

// A whole pipeline's time beside the times of its stages, each measured alone.
struct Breakdown {
    std::string label;
    std::vector<std::pair<std::string, std::string>> stages;  // (stage label, benchmark name)
    std::string whole;                                        // benchmark name of the whole pipeline
};

// Passes every run on to the reporter chosen by the command line, and after the last one prints the
// comparisons and breakdowns whose benchmarks ran (to stdout for console output, else to stderr), from the
// median of the repetitions when there are several.
class SummaryReporter : public benchmark::BenchmarkReporter {
public:
    // `inner` is not owned (the library's default display reporter lives for the whole process).
    SummaryReporter(benchmark::BenchmarkReporter& inner, std::vector<Comparison> comparisons,
                    std::vector<Breakdown> breakdowns);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Result {
        double cpuSeconds = 0;  // per iteration
        std::map<std::string, double> counters;
    };

    benchmark::BenchmarkReporter& inner_;
    std::vector<Comparison> comparisons_;
    std::vector<Breakdown> breakdowns_;
    std::map<std::string, Result> results_;
};
