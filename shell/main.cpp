#include "platform/app.h"
#include "platform/interaction.h"

int main(int argc, char** argv) {
    ly::InitApplication(argc, argv);
    int rc = ly::RunMainWindow(ly::ApplicationTitle());
    ly::ShutdownApplication();
    return rc;
}
