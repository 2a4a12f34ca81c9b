// placeholders.h - the outlines that stand for the gauges of a window that
// could not be loaded, so that the whole layout of a panel shows at once.
#pragma once

#include <cairo.h>

#include "panel.h"

namespace host {

// Draws each missing gauge of the window as an outline at its place and
// size, labelled "gaugeNN File!Gauge" and its size, on a dark veil (none in
// a see-through window). The context's origin is the window's top left, in
// screen units.
void draw_missing_gauges(cairo_t* cr, const panel::Window& window);

// A window whose background bitmap was not shown: its extent outlined and
// labelled "WindowNN background NAME not shown", in the same context.
void draw_missing_background(cairo_t* cr, const panel::Window& window);

}  // namespace host
