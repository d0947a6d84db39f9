// The main window and the layout of its panels.
//
// The window is as large as its panels ask while that fits the screen's
// work area.  Where it would not, the window keeps within the work area:
// first the lower fields of the algorithm and semiring panels (pseudo-code
// and description) fold away, then the grids of the computation panel get
// only the room that is left and scroll.
#pragma once

#include <gtk/gtk.h>

GtkWindow *v_get_main_window(void);
void v_init_main_window(void);
void v_init_main_panel(GtkContainer *container);

// The room a widget of the main window may have so that the window stays
// within the work area of its screen: width and height are what is left
// beside everything else the window shows; line_width is the width of the
// window's widest other content, to which a text under the widget may wrap.
struct VRoom {
  gint width;
  gint height;
  gint line_width;
};

// Returns the room of widget, a widget of the main window that asks for
// wanted_height pixels.  Called while the window measures its content;
// when the widget is given less than it wants, the side panels' lower
// fields fold away (and unfold once there is room again), which measures
// the window anew.  Without a window, the room is the whole work area.
// This function can't fail.
VRoom v_main_room(GtkWidget *widget, gint wanted_height);

// The work area of the screen that shows the window (or of the default
// screen's first monitor): the screen less the desktop's panels, where the
// desktop says where they are.  This function can't fail.
GdkRectangle v_main_work_area(void);

// Shows or hides the lower fields of the algorithm and semiring panels as
// the user chooses (View > "Show pseudo-code and description").  Shown,
// they may still fold away while the window needs their room.
void v_main_show_panels(gboolean shown);

// Whether the lower fields of the side panels are on the screen now.
gboolean v_main_panels_shown(void);
