// The start of the run: the version, memory and stack checks, the display's
// state, the handlers, the keyboard watch and the current directory, in
// that order.
#pragma once

namespace rp {

struct TextIo;

// Returns when the run may begin; every failure ends the process:
//   system below 2.0         exit 1 at once, nothing shown
//   stack does not fit       "Laufzeitfehler R6000", exit 255 at once
//   system below 2.10        9800h
//   (fault handlers, screen state, cursor shape saved and cursor hidden)
//   no text store room       9802h
//   no dynamic memory        9803h
//   (interactive console decided, keyboard watch armed)
//   too little stack left    9007h, with the location text of the start
//   another run holds the    70, with the location text of the start
//   current directory
// What has been taken over is noted in p.end as it happens, so that the
// end puts back exactly that.
void startRun(TextIo& p);

}  // namespace rp
