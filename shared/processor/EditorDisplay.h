#pragma once

// The display an editor draws on, as a plug-in inside someone else's process must treat it. On
// X11 (Linux, BSD):
// - Nothing connects to a display until an editor is made, and only to the display the
//   environment names (JUCE would otherwise try ":0", which may be another user's).
// - Once an editor has the connection, its errors stay ours: Xlib's error and I/O error handlers
//   are process-wide, and the usual ones (Xlib's default, GDK's) end the whole process on a
//   protocol error or a lost server. Ours take the errors on the editor's connection and hand
//   every other connection's to the handlers that were there before; a lost server marks the
//   connection lost instead of exiting (Xlib's per-display exit handler, libX11 1.7.1 and later),
//   the editors stop drawing, and the host and the audio carry on.
// Elsewhere every answer is "yes, usable". Message thread only.
namespace editor_display
{
// Whether an editor may be offered now: a display is named and has not been lost.
bool available();

// Called as an editor is made: opens the connection if none is open yet and takes its errors.
// False when there is no usable display (none named, it cannot be reached, or it was lost).
bool take();

// The connection was lost (its server went away): editors stop drawing. Any thread.
bool lost() noexcept;
}
