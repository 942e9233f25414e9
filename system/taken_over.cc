/*
 * Takes the cursor, the keyboard and the fault handlers for the run and gives them back. The
 * record in p.end.taken links the two halves: a set flag or a non-null handler marks a piece as
 * taken, and its put-back clears the mark, so a second call does nothing.
 */
#include "system/taken_over.h"

#include "system/process.h"

namespace rp {

void takeOverCursor(Process& p) {
  Display& display = p.machine.display;
  // Read before hiding, so that the shape saved is the visible one.
  p.end.taken.cursorShape = display.cursorShape();
  display.hideCursor();
  p.end.taken.cursor = true;
}

void putBackCursor(Process& p) {
  TakenOver& taken = p.end.taken;
  if (!taken.cursor) return;
  Display& display = p.machine.display;
  // A low-level failure leaves lastError as it is, so its own flag is tested too.
  if (p.end.lastError != 0 || p.end.lowLevelFailure) {
    // The console output of the end moved the cursor on; show it there.
    int row = 0, column = 0;
    display.readCursor(&row, &column);
    display.setCursor(row, column);
  }
  display.showCursor(taken.cursorShape);
  taken.cursor = false;
}

void takeOverKeyboard(Process& p, KeyHandler handler, void* context) {
  p.machine.keyboard.arm(handler, context);
  // This pointer is also the mark, so a null handler would count as not taken.
  p.end.taken.keyHandler = handler;
  p.end.taken.keyContext = context;
}

void putBackKeyboard(Process& p) {
  TakenOver& taken = p.end.taken;
  if (taken.keyHandler == nullptr) return;
  p.machine.keyboard.disarm();
  taken.keyHandler = nullptr;
  taken.keyContext = nullptr;
}

void takeOverFaults(Process& p, FaultHandler handler) {
  p.machine.host.takeOverFaults(handler);
  p.end.taken.faultHandler = handler;
}

void putBackFaults(Process& p) {
  TakenOver& taken = p.end.taken;
  if (taken.faultHandler == nullptr) return;
  p.machine.host.putBackFaults();
  taken.faultHandler = nullptr;
}

void putBackAll(Process& p) {
  putBackCursor(p);
  putBackKeyboard(p);
  putBackFaults(p);
}

}  // namespace rp
