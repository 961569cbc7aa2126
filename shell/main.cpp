#include "platform/app.h"

int main(int argc, char** argv) {
    ly::InitApplication(argc, argv);
    int rc = ly::RunMainWindow("Lyrano");
    ly::ShutdownApplication();
    return rc;
}
