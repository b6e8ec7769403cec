// Writes the LV2 editor's description (ui.ttl) from the port table: what the
// editor needs of a host and offers it, and the ports it listens to. The
// build compiles and runs it on its own machine, also when it builds for
// another one, so it uses nothing but the standard library and the table.
// Usage: write-lv2-ui-description FILE
#include "Lv2Ports.h"

#include <fstream>
#include <iostream>

int main (int argc, char** argv)
{
    using namespace marrowtone;
    using namespace marrowtone::lv2;

    if (argc != 2)
    {
        std::cerr << "Usage: write-lv2-ui-description FILE\n";
        return 2;
    }

    // The window to live in and the idle call that runs it are all the
    // editor needs; everything else makes it better where a host offers it.
    std::ofstream out (argv[1]);
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
           "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
           "\n<"
        << uiUri << ">\n"
        << "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n"
           "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , urid:map , opts:options ,\n"
           "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
           "\tlv2:extensionData ui:idleInterface , opts:interface ;\n"
           "\topts:supportedOption ui:scaleFactor";

    for (size_t i = 0; i < parameterTable.size(); ++i)
        out << " ;\n\tui:portNotification [\n"
            << "\t\tui:plugin <" << pluginUri << "> ;\n"
            << "\t\tlv2:symbol \"" << parameterTable[i].id << "\" ;\n"
            << "\t\tui:protocol ui:floatProtocol\n"
            << "\t]";
    out << " .\n";

    out.close();
    if (!out)
    {
        std::cerr << "write-lv2-ui-description: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
