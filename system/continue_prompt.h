// The continue prompt: after a failure on an interactive console the
// message stays readable until the user presses a key.
#pragma once

namespace rp {

struct Process;

// CR LF, "Beliebige Taste zum Fortsetzen drücken", a short busy pause, the
// keyboard buffer cleared (so a key typed before the prompt does not answer
// it), one key read without echo, CR LF.
void showContinuePrompt(Process& p);

}  // namespace rp
