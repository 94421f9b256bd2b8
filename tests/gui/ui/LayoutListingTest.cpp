// Every control of every template, where it stands: the templates are listed
// one control a line (id, kind, dialog-unit rectangle, flags, bitmap, text) and
// compared with the listing kept beside this test. A control that moves, grows,
// changes kind or text, or appears or vanishes shows as the first line that
// differs. After a deliberate layout change, run the test with
// SONALIS_WRITE_LAYOUTS=<file> and take the file it writes as the new listing.
#include "pages/table/ProgramPages.h"
#include "ui/PageTemplate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* KindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
        return "Static";
    case ControlKind::GroupBox:
        return "GroupBox";
    case ControlKind::PushButton:
        return "PushButton";
    case ControlKind::CheckBox:
        return "CheckBox";
    case ControlKind::RadioButton:
        return "RadioButton";
    case ControlKind::SkinPushButton:
        return "SkinPushButton";
    case ControlKind::SkinCheckBox:
        return "SkinCheckBox";
    case ControlKind::SkinRadioButton:
        return "SkinRadioButton";
    case ControlKind::Edit:
        return "Edit";
    case ControlKind::ColorEdit:
        return "ColorEdit";
    case ControlKind::ComboList:
        return "ComboList";
    case ControlKind::ComboDropDown:
        return "ComboDropDown";
    case ControlKind::ListBox:
        return "ListBox";
    case ControlKind::Slider:
        return "Slider";
    case ControlKind::UpDown:
        return "UpDown";
    case ControlKind::Picture:
        return "Picture";
    case ControlKind::Progress:
        return "Progress";
    case ControlKind::TabControl:
        return "TabControl";
    }
    return "?";
}

// The text on one line: line breaks as \n, backslashes doubled.
std::string OneLine(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else if (*c == '\\')
            out += "\\\\";
        else
            out += *c;
    }
    return out;
}

std::vector<std::string> Listing() {
    std::vector<const PageTemplate*> all{&FindTemplate(101), &FindTemplate(178)};
    for (const PageEntry& entry : ProgramPages())
        all.push_back(&entry.layout());
    std::vector<std::string> lines;
    for (const PageTemplate* tmpl : all) {
        std::ostringstream head;
        head << "template " << tmpl->id << ' ' << tmpl->width << 'x' << tmpl->height << " \""
             << OneLine(tmpl->caption) << '"';
        lines.push_back(head.str());
        for (const ControlSpec& spec : tmpl->controls) {
            std::ostringstream line;
            line << "  " << spec.id << ' ' << KindName(spec.kind) << ' ' << spec.rect.x << ',' << spec.rect.y
                 << ',' << spec.rect.width << ',' << spec.rect.height << " flags " << spec.flags << " bitmap "
                 << spec.resource << " \"" << OneLine(spec.text) << '"';
            lines.push_back(line.str());
        }
    }
    return lines;
}

std::vector<std::string> ReadLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LayoutListing, EveryControlStandsWhereTheListingSaysIt) {
    const std::vector<std::string> actual = Listing();
    if (const char* out = std::getenv("SONALIS_WRITE_LAYOUTS")) {
        std::ofstream file(out);
        for (const std::string& line : actual)
            file << line << '\n';
    }
    const std::vector<std::string> expected = ReadLines(SONALIS_LAYOUT_LISTING);
    ASSERT_FALSE(expected.empty()) << "no listing at " << SONALIS_LAYOUT_LISTING;
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i)
        ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1 << " of " << SONALIS_LAYOUT_LISTING;
    EXPECT_EQ(actual.size(), expected.size()) << "controls added or removed at the end";
}

} // namespace
