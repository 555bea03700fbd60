// Drives the message boxes of another process: a test starts a program that
// speaks through modal message boxes, and this helper reads and closes each
// box that program shows, so the program runs on as a user who presses OK
// would let it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace message_boxes {

// One message box as the process showed it.
struct Box {
  std::string text;  // the message, as the box's text control holds it,
                     // in this process's ANSI code page
  std::string title;
  std::wstring wideText;  // the same message in UTF-16, as the box holds it
};

struct Outcome {
  std::vector<Box> boxes;  // every box, once, in the order they appeared
  bool ended = false;      // false when the time limit ran out first
};

// Presses OK on every message box (a top-level "#32770" window) owned by
// the process, recording each box once, until the process has ended or
// timeoutMs have passed. Boxes of other processes are never touched.
// `whileRunning`, when given, is called on every look while the process
// still runs (about every 20 ms, and before each box is pressed), for a
// test that samples the process meanwhile.
Outcome pressUntilExit(HANDLE process, DWORD timeoutMs,
                       const std::function<void()>& whileRunning = nullptr);

// Waits, pressing nothing, until the process shows a message box; false when
// it ended or timeoutMs passed first. A test holds a program at its box this
// way while another runs.
bool waitForBox(HANDLE process, DWORD timeoutMs);

}  // namespace message_boxes
