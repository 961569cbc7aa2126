/*
 * Sets up the heap, then constructs the application object that AfxWinMain runs.
 */
#include "platform/heap_settings.h"
#include "platform/winapp.h"
#include "shell/lyrano_app.h"

int main(int argc, char** argv) {
    ly::RunWithHeapSettings();
    CLyrano4App app;
    return AfxWinMain(argc, argv);
}
