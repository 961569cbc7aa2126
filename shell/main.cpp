#include "platform/winapp.h"
#include "shell/lyrano_app.h"

int main(int argc, char** argv) {
    CLyrano4App app;
    return AfxWinMain(argc, argv);
}
