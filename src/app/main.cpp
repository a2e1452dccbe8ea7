#include "frmtabconversion.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TFrmTabConversion window;
    FrmTabConversion = &window;
    window.show();
    return app.exec();
}
