#pragma once
// Prometheus's text exposition format (version 0.0.4), written by hand: a
// family's HELP and TYPE lines, then its samples, each "name{labels} value".

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace board {

using MetricLabels = std::vector<std::pair<std::string, std::string>>;

class MetricsText {
public:
    // type: "counter", "gauge" or "histogram".
    void family(const std::string& name, const char* type, const std::string& help);
    void sample(const std::string& name, const MetricLabels& labels, double value);
    // A histogram's samples: bucket counts of each upper bound, not yet
    // summed (the +Inf bucket is the count), the sum of the observations.
    void histogram(const std::string& name, const MetricLabels& labels, const std::vector<double>& bounds,
                   const std::vector<uint64_t>& counts, uint64_t count, double sum);
    const std::string& text() const { return text_; }

    static const char* content_type() { return "text/plain; version=0.0.4; charset=utf-8"; }

private:
    std::string text_;
};

}  // namespace board
