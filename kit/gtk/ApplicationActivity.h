// Whether the program as a whole is the active one. GTK tells each window's
// focus but not the application's, so this watches every toplevel window of
// the process and posts kApplicationDidBecomeActive to the shared
// notification center when none of them was active and one becomes so.
// Main thread only.
#pragma once

namespace kit {

class ApplicationActivity {
public:
    // Starts watching the windows there are and every later one; calls after
    // the first do nothing. Needs an open display.
    static void start();
    // Whether a window of the program was active when last looked at.
    static bool isActive();
};

}  // namespace kit
