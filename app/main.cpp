#include "app/Unit1.h"
#include "platform/Application.h"

int main(int argc, char* argv[])
{
    try {
        Application->Initialize(argc, argv);
        Application->CreateForm(QWForm);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
