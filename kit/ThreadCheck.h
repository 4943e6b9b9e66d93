#pragma once
// Controls and the kit belong to the UI thread. Other threads reach them only
// by posting to the UI loop (Post, PostMessage, queued notifications) or by
// running a function there and waiting for it (UiLoop::RunSync).
//
// KIT_ASSERT_UI_THREAD() guards the kit's setters, invalidation, layout and
// synchronous notifications. It is active when KELVORIN_THREAD_CHECKS is set
// (the build sets it unless the KELVORIN_THREAD_CHECKS option is turned off)
// and ends the process with a message naming the function that was called
// from another thread.

namespace kit {

// Whether the caller runs on the UI thread (the UI loop's thread).
bool IsUiThread();
// Writes "<function> called off the UI thread (file:line)" and aborts.
[[noreturn]] void ReportWrongThread(const char* function, const char* file, int line);

}  // namespace kit

#if defined(KELVORIN_THREAD_CHECKS) && KELVORIN_THREAD_CHECKS
#define KIT_ASSERT_UI_THREAD()                                                     \
  do {                                                                             \
    if (!::kit::IsUiThread()) ::kit::ReportWrongThread(__func__, __FILE__, __LINE__); \
  } while (0)
#else
#define KIT_ASSERT_UI_THREAD() ((void)0)
#endif
