#pragma once
// What the plot window shows while a page's tab is selected: a fact of the page's row.
#include <string>
#include <vector>

enum class PlotKind {
    None,           // no curve: the title names the page, the levels stay
    InputChain,     // the input EQ's response, recomputed from the model
    OutputChannels, // the output channels as the amplifier plays them, their sum, the input EQ
};

struct PagePlot {
    PlotKind kind = PlotKind::None;
    std::string title;   // the chart's title; empty for a page without a curve
    std::string tabName; // named in the title of a page without a curve
};
using PagePlots = std::vector<PagePlot>;
