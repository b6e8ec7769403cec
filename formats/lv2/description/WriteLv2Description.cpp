// Writes the LV2 bundle's description (manifest.ttl, dsp.ttl, presets.ttl,
// and the editor's ui.ttl) from the parameter table and the factory preset
// table. The build compiles
// and runs it on its own machine, also when it builds for another one, so it
// uses nothing but the standard library and the tables' headers.
// Usage: write-lv2-description FOLDER LIBRARY-FILE VERSION
#include "FactoryPresetTable.h"
#include "Lv2Ports.h"
#include "Lv2StateKeys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
using namespace marrowtone;
using namespace marrowtone::lv2;

// The shortest decimal that reads back as the same single-precision value,
// always with a decimal point and never an exponent: Turtle reads that as
// xsd:decimal, which lilv hands hosts as atom:Float, the one type every host
// accepts for a port value.
std::string decimal (float value)
{
    // The largest float has 39 digits before the point; with a sign, the point and twelve decimals
    // that makes 53 characters, so nothing is cut off.
    char text[64] {};
    // Starting at one decimal is what guarantees the point: 3 becomes "3.0". For 0.25 the first
    // try gives "0.2", which reads back as another value, and the second gives "0.25".
    for (int digits = 1; digits <= 12; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*f", digits, (double) value);
        // Read back as a float, not a double: 0.1f is about 0.10000000149 as a double, yet "0.1"
        // already gives the same float. Both calls use a point as the decimal sign, as the program
        // never leaves the C locale.
        if (std::strtof (text, nullptr) == value)
            break;
    }
    return text;
}

// Used for a port's default and limits: an integer parameter's 3 becomes "3", any other
// parameter's "3.0".
std::string number (float value, bool isInteger)
{
    return isInteger ? std::to_string ((long) std::lround (value)) : decimal (value);
}

// Makes a Turtle string of the text, escaping what would end it early: a"b becomes "a\"b". Line
// breaks pass through unescaped, and this short string form does not allow them, so names must be
// a single line.
std::string quoted (const std::string& text)
{
    std::string result = "\"";
    for (auto c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// Counts from one, so index 0 gives ":preset1". The manifest and presets.ttl must both take the
// URI from here, or their statements would no longer be about the same preset. Reordering the
// table changes which preset a URI names.
std::string presetUri (size_t index)
{
    return std::string (pluginUri) + ":preset" + std::to_string (index + 1);
}

// Goes at the head of each file written here, since Turtle knows a prefix only in the file that
// declares it. A vocabulary new to any of them needs its line here.
const char* prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                       "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                       "@prefix mod:   <http://moddevices.com/ns/mod#> .\n"
                       "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix owl:   <http://www.w3.org/2002/07/owl#> .\n"
                       "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                       "\n";

// A host reads the manifest first and follows rdfs:seeAlso to the rest, so the file names here
// must match those main writes. The library name is written as a relative URI, resolved against
// the bundle's folder, and gets no escaping.
std::string manifest (const std::string& library)
{
    std::ostringstream out;
    out << prefixes
        << "<" << pluginUri << ">\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << library << "> ;\n"
        << "\trdfs:seeAlso <dsp.ttl> .\n";

    // The editor lives in the same library as the plug-in; the host finds it there through
    // lv2ui_descriptor.
    out << "\n<" << uiUri << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tui:binary <" << library << "> ;\n"
        << "\trdfs:seeAlso <ui.ttl> .\n";

    for (size_t i = 0; i < factoryPresetTable.size(); ++i)
        out << "\n<" << presetUri (i) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << quoted (factoryPresetTable[i].name) << " ;\n"
            << "\trdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string audioPort (uint32_t index, bool isInput)
{
    // Relies on each stereo pair starting at an even index: ports 0 and 2 become channel 1 (left),
    // ports 1 and 3 channel 2 (right).
    const auto channel = index % 2 + 1;
    std::ostringstream out;
    out << "\t\ta lv2:" << (isInput ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted (audioPortSymbols[index]) << " ;\n"
        << "\t\tlv2:name \"Audio " << (isInput ? "In " : "Out ") << channel << "\" ;\n"
        << "\t\tpg:group <" << pluginUri << (isInput ? ":input" : ":output") << "> ;\n"
        << "\t\tlv2:designation pg:" << (channel == 1 ? "left" : "right") << " ;\n";
    return out.str();
}

// Returns only what stands between a port's brackets, like the other two port functions; plugin()
// writes the brackets. The index must lie within the parameter table, as nothing checks it here.
std::string parameterPort (int parameterIndex)
{
    const auto& parameter = parameterTable[(size_t) parameterIndex];
    std::ostringstream out;
    // The parameter's id serves as the port symbol, by which presets() and editor() refer to this
    // port. LV2 allows only letters, digits and underscores in it, with no digit first.
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << portOfParameter (parameterIndex) << " ;\n"
        << "\t\tlv2:symbol " << quoted (parameter.id) << " ;\n"
        << "\t\tlv2:name " << quoted (parameter.name) << " ;\n"
        << "\t\tlv2:default " << number (parameter.defaultValue, parameter.isInteger) << " ;\n"
        << "\t\tlv2:minimum " << number (parameter.minimum, parameter.isInteger) << " ;\n"
        << "\t\tlv2:maximum " << number (parameter.maximum, parameter.isInteger) << " ;\n";
    if (parameter.isInteger)
        out << "\t\tlv2:portProperty lv2:integer ;\n";
    return out.str();
}

// The designation and the port property both mark the port as the latency, so a host that looks
// for either one finds it.
std::string latencyPort()
{
    std::ostringstream out;
    out << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << PortIndex::latencyPort << " ;\n"
        << "\t\tlv2:symbol " << quoted (latencyPortSymbol) << " ;\n"
        << "\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n"
        << "\t\tunits:unit units:frame ;\n";
    return out.str();
}

// Succeeds only if all three numbers are there: "1.4.2" gives minor 4 and micro 2, while "1.4"
// fails. The major number is read just to get past it.
bool parseVersion (const std::string& version, int& minor, int& micro)
{
    int major = 0;
    return std::sscanf (version.c_str(), "%d.%d.%d", &major, &minor, &micro) == 3;
}

// The groups defined first are the ones audioPort() puts its ports in, so their URIs must stay the
// same in both places.
std::string plugin (const std::string& version, int minor, int micro)
{
    std::ostringstream out;
    out << prefixes
        << "<" << pluginUri << ":input>\n"
        << "\ta pg:StereoGroup , pg:InputGroup ;\n"
        << "\tlv2:name \"Input\" ;\n"
        << "\tlv2:symbol \"input\" .\n\n"
        << "<" << pluginUri << ":output>\n"
        << "\ta pg:StereoGroup , pg:OutputGroup ;\n"
        << "\tlv2:name \"Output\" ;\n"
        << "\tlv2:symbol \"output\" .\n\n"
        << "<" << presetNameKey << ">\n"
        << "\ta rdf:Property , owl:DatatypeProperty ;\n"
        << "\trdfs:label \"preset name\" ;\n"
        << "\trdfs:comment \"The name of the preset the settings came from, as the editor shows it.\" ;\n"
        << "\trdfs:range atom:String .\n\n"
        << "<" << pluginUri << ">\n"
        << "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
        << "\tdoap:name \"Marrowtone\" ;\n"
        << "\trdfs:comment \"The sound of a worn cassette tape: driven saturation, a tape low-pass that "
           "closes as the signal gets louder, wow and flutter, and tape hiss.\" ;\n"
        << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-only> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Person ;\n"
        << "\t\tfoaf:name \"Quillfen\" ;\n"
        << "\t\tfoaf:homepage <https://quillfen.audio>\n"
        << "\t] ;\n"
        // LV2 has no major version beside the URI; the minor and micro ones
        // are the rest of ours, and the release names the whole.
        << "\tlv2:minorVersion " << minor << " ;\n"
        << "\tlv2:microVersion " << micro << " ;\n"
        << "\tdoap:release [\n"
        << "\t\ta doap:Version ;\n"
        << "\t\tdoap:revision " << quoted (version) << "\n"
        << "\t] ;\n"
        << "\tmod:brand \"Quillfen\" ;\n"
        << "\tmod:label \"Marrowtone\" ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
        << "\tpg:mainInput <" << pluginUri << ":input> ;\n"
        << "\tpg:mainOutput <" << pluginUri << ":output> ;\n"
        << "\tui:ui <" << uiUri << "> ;\n";

    // The ports form one list, "[ first ] , [ second ] .", so the separator comes before each port
    // but the first, and the last bracket is closed after the loop.
    out << "\tlv2:port [\n";
    for (uint32_t port = 0; port < portCount; ++port)
    {
        if (port > 0)
            out << "\t] , [\n";

        // Whatever is neither below the first parameter port nor a parameter port is described as
        // the latency port, so a new kind of port needs a branch of its own here.
        if (port < firstParameterPort)
            out << audioPort (port, port == audioIn1Port || port == audioIn2Port);
        else if (isParameterPort (port))
            out << parameterPort (parameterOfPort (port));
        else
            out << latencyPort();
    }
    out << "\t] .\n";
    return out.str();
}

// Each preset sets the five ports and names itself in the state, so that
// our editor shows the name of a preset the host loaded.
std::string presets()
{
    std::ostringstream out;
    out << prefixes;
    for (size_t i = 0; i < factoryPresetTable.size(); ++i)
    {
        const auto& preset = factoryPresetTable[i];
        out << "<" << presetUri (i) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label " << quoted (preset.name) << " ;\n"
            << "\tlv2:port [\n";
        // Values go through decimal() for integer parameters too, so a 2 is written "2.0" and
        // reaches the host as a float.
        for (size_t p = 0; p < parameterTable.size(); ++p)
            out << (p == 0 ? "" : "\t] , [\n")
                << "\t\tlv2:symbol " << quoted (parameterTable[p].id) << " ;\n"
                << "\t\tpset:value " << decimal (preset.value ((ParameterIndex) p)) << "\n";
        out << "\t] ;\n"
            << "\tstate:state [\n"
            << "\t\t<" << presetNameKey << "> " << quoted (preset.name) << "\n"
            << "\t] .\n\n";
    }
    return out.str();
}

// The editor: the window to live in and the idle call that runs it are all
// it needs of a host; everything else makes it better where a host offers it.
std::string editor()
{
    // The options named here have to match what the editor's option calls answer for, which is the
    // scale factor alone. WriteLv2UiDescription.cpp writes these same statements, so a change here
    // belongs there too.
    std::ostringstream out;
    out << prefixes
        << "<" << uiUri << ">\n"
        << "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n"
           "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , urid:map , opts:options ,\n"
           "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
           "\tlv2:extensionData ui:idleInterface , opts:interface ;\n"
           "\topts:supportedOption ui:scaleFactor";

    // Asks the host to tell the editor of each parameter port's changes, as plain floats. Each
    // block starts with the semicolon that continues the statement before it, so the final point
    // fits after the last one.
    for (const auto& parameter : parameterTable)
        out << " ;\n\tui:portNotification [\n"
            << "\t\tui:plugin <" << pluginUri << "> ;\n"
            << "\t\tlv2:symbol " << quoted (parameter.id) << " ;\n"
            << "\t\tui:protocol ui:floatProtocol\n"
            << "\t]";
    out << " .\n";
    return out.str();
}

bool write (const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends the same on each build machine. An existing file is
    // replaced, but a missing folder is not created.
    std::ofstream file (path, std::ios::binary);
    file << text;
    // Closed before the check, because buffered text may fail to reach the disk only now. A failed
    // open shows up in the same check.
    file.close();
    if (!file)
        std::cerr << "Cannot write " << path << "\n";
    return static_cast<bool> (file);
}
} // namespace

int main (int argc, char** argv)
{
    int minor = 0, micro = 0;
    // The count is tested first, so argv[3] is read only when it exists.
    if (argc != 4 || !parseVersion (argv[3], minor, micro))
    {
        std::cerr << "Usage: write-lv2-description FOLDER LIBRARY-FILE VERSION\n";
        return 2;
    }

    const std::string folder = argv[1];
    // Stops at the first file that fails; those written before it stay in the folder, and the exit
    // code 1 tells the build.
    const auto ok = write (folder + "/manifest.ttl", manifest (argv[2]))
        && write (folder + "/dsp.ttl", plugin (argv[3], minor, micro))
        && write (folder + "/presets.ttl", presets())
        && write (folder + "/ui.ttl", editor());
    return ok ? 0 : 1;
}
