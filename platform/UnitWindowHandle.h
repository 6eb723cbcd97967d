#pragma once
/* A window of our message queue as outside libraries see it (plain C): a
   handle they may keep and post notifications to from any thread, as they
   would post to a window on the other platform. Posting to a window that
   is gone, or whose queue is full, fails with 0; the handle itself stays
   valid memory for the whole run. */
#include <stdint.h>

struct TWindowRec;
typedef struct TWindowRec *TWindowHandle;

typedef int32_t (*TPostMessageFn)(TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct TWindowRec
{
    TPostMessageFn PostMessage;
};
