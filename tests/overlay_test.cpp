// The mouse overlay's names for mouse functions: read from each module's
// symbol table, and checked against what the functions do when clicked.
#include <gtest/gtest.h>

#include <map>

#include "action_words.h"
#include "config.h"
#include "gauge_fixture.h"
#include "panel.h"
#include "panel_render.h"

namespace {

TEST(Overlay, RoutineNamesAreShortened) {
    struct Case {
        const char* demangled;
        const char* label;
    } cases[] = {
        {"int frame::ZoomWindowAction<1001u, true>(int, int)", "ZoomWindowAction 1001"},
        {"int frame::ZoomWindowAction<1004u, false>(int, int)", "ZoomWindowAction 1004"},
        {"int frame::ReadoutFlip<kestrum::(anonymous namespace)::AsiReadoutToggle, false>(int, int)",
         "ReadoutFlip AsiReadoutToggle"},
        {"navrel::(anonymous namespace)::DmePowerOn(int, int)", "DmePowerOn"},
        {"ClockModeToggle", "ClockModeToggle"},
        {"", "function"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::describe_routine(c.demangled), c.label) << c.demangled;
}

// Every gauge's zoom area: the name the overlay shows names the window that
// a click on the area toggles.
TEST(Overlay, ZoomAreasAreNamedWithTheWindowTheyToggle) {
    int zooms = 0;
    for (const auto& spec : testing_support::modules()) {
        for (const std::string& name : spec.gauges) {
            testing_support::GaugeOnHost g(spec.name, name);
            for (const frame::MouseArea* a = g.gauge().header()->mouse_list; a->kind != frame::kMouseEnd; ++a) {
                if (a->function == nullptr) continue;
                std::string label = host::describe_routine(
                    g.gauge().module().library().routine_name(reinterpret_cast<const void*>(a->function)));
                ASSERT_NE(label, "function") << name << ": the native module has no symbol table";
                if (label.rfind("ZoomWindowAction ", 0) != 0) continue;
                ++zooms;
                a->function(0, 0);
                ASSERT_EQ(g.host().windows().size(), 1u) << name;
                EXPECT_EQ(label, "ZoomWindowAction " + std::to_string(g.host().windows().begin()->first)) << name;
            }
        }
    }
    EXPECT_EQ(zooms, 13);
}

// The default panel's labels, with every pop-up open over it, at the
// widths the pages show it: no two labels of a window cover each other
// (the clock's three small buttons side by side once made "↑ ev↓↓↑ event
// 65660"), none leaves the image, and at 1280 wide every area has its label.
TEST(Overlay, LabelsOfTheDefaultPanelNeverOverlap) {
    host::Host host;
    host::panel::PanelOptions o;
    o.module_dir = GAUGE_DIR;
    o.resources = RESOURCES_DIR;
    host::panel::Panel panel(host, host::panel::read_panel_config(std::string(SOURCE_DIR) + "/panels/default/panel.cfg"), o);
    ASSERT_TRUE(panel.diagnostics().empty());
    for (bool popups : {false, true}) {
        if (popups) {
            for (std::uint32_t ident : panel.window_idents()) host.set_window(ident, true);
        }
        for (int width : {1280, 800, 1920}) {
            const double scale = width / panel.screen_width();
            const host::OverlayLabels got = host::overlay_labels(panel, scale);
            ASSERT_GT(got.labels.size(), 40u);
            for (std::size_t i = 0; i < got.labels.size(); ++i) {
                const host::OverlayLabel& a = got.labels[i];
                EXPECT_GE(a.x, 0) << a.text;
                EXPECT_LE(a.x + a.width, host::panel_image_width(panel, scale) + 1e-9) << a.text;
                for (std::size_t j = i + 1; j < got.labels.size(); ++j) {
                    const host::OverlayLabel& b = got.labels[j];
                    if (a.window != b.window) continue;
                    EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
                        << width << " wide: \"" << a.text << "\" covers \"" << b.text << "\"";
                }
            }
            if (width >= 1280) {
                EXPECT_EQ(got.left_out, 0) << width << " wide, pop-ups " << popups;
            }
        }
    }
}

}  // namespace
