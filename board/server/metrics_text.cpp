/*
 * Builds a metrics page by appending to one string. A family's header lines go in first, then its
 * samples, and a histogram is broken down into ordinary samples. Order is the caller's to keep:
 * nothing checks that a sample follows its family.
 */
#include "board/server/metrics_text.h"

#include <cmath>
#include <cstdio>

namespace board {

namespace {
// Quotes are escaped in label values but left alone in help text.
std::string escaped(const std::string& text, bool quote_too) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '"' && quote_too) out += "\\\"";
        else out += c;
    }
    return out;
}

// printf's own inf and nan are not the spellings the format uses; 15 digits keep 0.1 as 0.1.
std::string number(double v) {
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (std::isnan(v)) return "NaN";
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

std::string labels_text(const MetricLabels& labels) {
    if (labels.empty()) return "";
    std::string out = "{";
    for (size_t i = 0; i < labels.size(); ++i)
        out += (i ? "," : "") + labels[i].first + "=\"" + escaped(labels[i].second, true) + "\"";
    return out + "}";
}
}  // namespace

void MetricsText::family(const std::string& name, const char* type, const std::string& help) {
    text_ += "# HELP " + name + " " + escaped(help, false) + "\n# TYPE " + name + " " + type + "\n";
}

void MetricsText::sample(const std::string& name, const MetricLabels& labels, double value) {
    text_ += name + labels_text(labels) + " " + number(value) + "\n";
}

void MetricsText::histogram(const std::string& name, const MetricLabels& labels, const std::vector<double>& bounds,
                            const std::vector<uint64_t>& counts, uint64_t count, double sum) {
    uint64_t cumulative = 0;
    for (size_t i = 0; i < bounds.size(); ++i) {
        // With counts 2, 3, 1 and a count of 7 the buckets read 2, 5, 6 and +Inf 7; missing counts
        // are taken as 0.
        cumulative += i < counts.size() ? counts[i] : 0;
        MetricLabels with_le = labels;
        with_le.emplace_back("le", number(bounds[i]));
        sample(name + "_bucket", with_le, static_cast<double>(cumulative));
    }
    MetricLabels inf = labels;
    inf.emplace_back("le", "+Inf");
    sample(name + "_bucket", inf, static_cast<double>(count));
    sample(name + "_sum", labels, sum);
    sample(name + "_count", labels, static_cast<double>(count));
}

}  // namespace board
