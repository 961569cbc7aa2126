#include "platform/app.h"
#include "platform/interaction.h"
#include "symbols/register.h"

int main(int argc, char** argv) {
    ly::InitApplication(argc, argv);
    ly::RegisterSymbolClasses();
    int rc = ly::RunMainWindow(ly::ApplicationTitle());
    ly::ShutdownApplication();
    return rc;
}
