/*
 * Builds a scenario document of any requested size as plain text, for load and layout tests as
 * much as for demos. The small helpers each return a fragment of XML, and generated_scenario joins
 * them while cycling through eight kinds of device. Alongside the device list it collects one
 * switch-off entry for each device that can be switched and puts these into a single template. The
 * result depends on the count alone, so equal counts give equal households. Household checks the
 * template entries against the device list when it loads the text, so the two must keep naming the
 * same identifiers.
 */
#include "router_sim.h"

#include <string>

namespace routersim {
namespace {

// Pads with zeros on the left: 42 becomes 0000042. A number of more than seven digits is returned
// whole. The size is compared before subtracting because the sizes are unsigned and 7 - 8 would
// wrap round to a huge count.
std::string seven_digits(int number)
{
    const std::string digits = std::to_string(number);
    return std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

// Leaves the device element open: the caller appends the parts for its kind and then the closing
// tag. The arguments go into the XML unescaped, so they must not contain quotes, ampersands or
// angle brackets.
std::string device_head(const std::string& ain,
                        int id,
                        const std::string& functionbitmask,
                        const std::string& productname,
                        const std::string& name)
{
    return "    <device identifier=\"" + ain + "\" id=\"" + std::to_string(id) +
           "\" functionbitmask=\"" + functionbitmask +
           "\" fwversion=\"04.26\" manufacturer=\"AVM\" productname=\"" + productname +
           "\">\n"
           "        <present>1</present>\n"
           "        <txbusy>0</txbusy>\n"
           "        <name>" +
           name + "</name>\n";
}

// Takes tenths of a degree, so 215 stands for 21.5 degrees.
std::string temperature(int tenths)
{
    return "        <temperature>\n"
           "            <celsius>" +
           std::to_string(tenths) +
           "</celsius>\n"
           "            <offset>0</offset>\n"
           "        </temperature>\n";
}

// The low-battery flag stays 0 whatever percentage is passed.
std::string battery(int percent)
{
    return "        <battery>" + std::to_string(percent) +
           "</battery>\n"
           "        <batterylow>0</batterylow>\n";
}

std::string simple_on_off(int state)
{
    return "        <simpleonoff>\n"
           "            <state>" +
           std::to_string(state) +
           "</state>\n"
           "        </simpleonoff>\n";
}

// Both elements describe one position, 128 on the scale up to 255 and 50 on the scale up to 100,
// so a different level has to change both.
std::string half_level()
{
    return "        <levelcontrol>\n"
           "            <level>128</level>\n"
           "            <levelpercentage>50</levelpercentage>\n"
           "        </levelcontrol>\n";
}

// The cycle in generated_scenario passes 1, 9, 17 and so on, which are odd, so number % 2 makes
// these plugs start switched on. The lamps get 2, 10, 18 and start switched off.
std::string switch_device(const std::string& ain, int number)
{
    return device_head(
               ain, 16 + number, "35712", "FRITZ!DECT 200", "Steckdose " + std::to_string(number)) +
           "        <switch>\n"
           "            <state>" +
           std::to_string(number % 2) +
           "</state>\n"
           "            <mode>manuell</mode>\n"
           "            <lock>0</lock>\n"
           "            <devicelock>0</devicelock>\n"
           "        </switch>\n" +
           temperature(215) + "    </device>\n";
}

// Ids count from 2000 here and from 16 for other kinds, yet the two ranges do not collide. 16 + a
// equals 2000 + b only if a and b are 1984 apart, a multiple of 8; both would then be of the same
// kind, and a kind uses just one of the two bases.
std::string lamp_device(const std::string& ain, int number)
{
    return device_head(
               ain, 2000 + number, "237572", "FRITZ!DECT 500", "Lampe " + std::to_string(number)) +
           simple_on_off(number % 2) + half_level() + "    </device>\n";
}

// The hkr values count half degrees and have to agree with the temperature element: 205 tenths are
// 20.5 degrees, hence 41 for tist. The target of 42 is 21 degrees, within the range that
// tsoll_value accepts.
std::string thermostat_device(const std::string& ain, int number)
{
    return device_head(
               ain, 16 + number, "320", "FRITZ!DECT 301", "Heizung " + std::to_string(number)) +
           battery(80) + temperature(205) +
           "        <hkr>\n"
           "            <tist>41</tist>\n"
           "            <tsoll>42</tsoll>\n"
           "            <absenk>34</absenk>\n"
           "            <komfort>42</komfort>\n"
           "            <lock>0</lock>\n"
           "            <devicelock>0</devicelock>\n"
           "            <errorcode>0</errorcode>\n"
           "        </hkr>\n"
           "    </device>\n";
}

// Has neither a switch nor a simpleonoff element, so it must not get a switch-off entry; loading
// the scenario would fail on it.
std::string sensor_device(const std::string& ain, int number)
{
    return device_head(
               ain, 16 + number, "1048864", "FRITZ!DECT 440", "Taster " + std::to_string(number)) +
           battery(90) + temperature(198) + "    </device>\n";
}

// Devices no product row takes by name: Kivaro shows them by their functions.
std::string zigbee_outlet(const std::string& ain, int number)
{
    return device_head(ain,
                       2000 + number,
                       "40960",
                       "IKEA of Sweden TRADFRI control outlet",
                       "Zwischenstecker " + std::to_string(number)) +
           simple_on_off(number % 2) + "    </device>\n";
}

std::string zigbee_lamp(const std::string& ain, int number)
{
    return device_head(ain,
                       2000 + number,
                       "237572",
                       "IKEA of Sweden TRADFRI bulb E27",
                       "Zigbee-Lampe " + std::to_string(number)) +
           simple_on_off(number % 2) + half_level() + "    </device>\n";
}

// A thermostat with a shorter hkr block than thermostat_device, holding just the measured and the
// target value. Here 190 tenths are 19 degrees, hence 38, and the target 36 is 18 degrees.
std::string thermostat_302(const std::string& ain, int number)
{
    return device_head(ain,
                       16 + number,
                       "320",
                       "FRITZ!Smart Thermo 302",
                       "Thermostat " + std::to_string(number)) +
           battery(70) + temperature(190) +
           "        <hkr>\n"
           "            <tist>38</tist>\n"
           "            <tsoll>36</tsoll>\n"
           "        </hkr>\n"
           "    </device>\n";
}

// The state below alert is a reading, not something to switch: state_element does not look there,
// so this kind stays out of the template too.
std::string window_contact(const std::string& ain, int number)
{
    return device_head(
               ain, 2000 + number, "8208", "FRITZ!DECT 350", "Fenster " + std::to_string(number)) +
           "        <alert>\n"
           "            <state>0</state>\n"
           "        </alert>\n"
           "    </device>\n";
}

std::string switched_off(const std::string& ain)
{
    return "        <kivaro-sets ain=\"" + ain + "\" state=\"0\"/>\n";
}

} // namespace

// A count of zero or less gives an empty device list and a template that changes nothing, which
// still loads.
std::string generated_scenario(int device_count)
{
    std::string devices;
    std::string switch_offs;
    for (int number = 1; number <= device_count; ++number) {
        const std::string digits = seven_digits(number);
        // Eight devices make one of each kind, with 8 itself falling to the default case; 9 starts
        // the next round with a second plug.
        switch (number % 8) {
        case 1:
            // The identifier must be the same text in both calls, suffix included, because the
            // template entry is matched to its device by exact comparison.
            devices += switch_device("11657 " + digits, number);
            switch_offs += switched_off("11657 " + digits);
            break;
        case 2:
            devices += lamp_device("13077 " + digits + "-1", number);
            switch_offs += switched_off("13077 " + digits + "-1");
            break;
        case 3:
            devices += thermostat_device("09995 " + digits, number);
            break;
        case 4:
            devices += sensor_device("09995 " + digits, number);
            break;
        case 5:
            devices += zigbee_outlet("Z" + digits + "01", number);
            switch_offs += switched_off("Z" + digits + "01");
            break;
        case 6:
            devices += zigbee_lamp("Z" + digits + "02", number);
            switch_offs += switched_off("Z" + digits + "02");
            break;
        case 7:
            devices += thermostat_302("13979 " + digits, number);
            break;
        default:
            devices += window_contact("15282 " + digits + "-1", number);
            break;
        }
    }
    return "<scenario>\n"
           "<devicelist version=\"1\" fwversion=\"7.57\">\n" +
           devices +
           "</devicelist>\n"
           "<templatelist version=\"1\">\n"
           "    <template identifier=\"tmp0B32F7-1B0650001\" id=\"60000\" "
           "functionbitmask=\"35712\" applymask=\"0\">\n"
           "        <name>Alles aus</name>\n"
           "        <devices />\n"
           "        <applymask>\n"
           "            <relay_manual />\n"
           "        </applymask>\n" +
           switch_offs +
           "    </template>\n"
           "</templatelist>\n"
           "</scenario>\n";
}

} // namespace routersim
