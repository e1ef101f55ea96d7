#pragma once
// A message handler for the calling thread alone, which takes the place of the installed one
// there: a worker thread that may not show boxes queues them for the user-interface thread.

class MessageHandler;

// Null ends it. Returns the thread's previous handler.
MessageHandler* InstallThreadMessageHandler(MessageHandler* handler);
// The calling thread's own handler, or null.
MessageHandler* GetThreadMessageHandler();
