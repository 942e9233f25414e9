// The mailbox of the terminal's cursor position reports.
//
// The display asks the terminal where its cursor is with ESC[6n. While the
// keyboard's reader thread runs, that thread receives the answer among the
// keys and posts it here, where the display waits for it; else the display
// reads the answer itself.
#pragma once

namespace rp::terminal {

void setReaderRunning(bool running);
bool readerRunning();
void expectCursorReport();
// True when a report is awaited; the reader then posts the next one.
bool cursorReportExpected();
void postCursorReport(int row, int column);
// Waits up to timeoutMs for a report posted since expectCursorReport().
bool waitForCursorReport(int timeoutMs, int* row, int* column);

}  // namespace rp::terminal
