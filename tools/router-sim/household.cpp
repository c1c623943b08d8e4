/*
 * Keeps the simulated household as one XML document and answers the router's commands from it. The
 * constructor loads and checks the scenario and takes out the elements that are meant for the
 * simulator alone; after that run() first brings the state up to date and then calls the handler
 * for the command. The list members are handles into m_document and are valid only as long as it
 * is. Switch commands may wait in m_pending until a later call settles them, because no timer runs
 * here: time passes only when a request comes in. The identifier ties pending switches, template
 * settings and outside changes to their devices.
 */
#include "household.h"

#include "groups.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

namespace routersim {
namespace {

// Whitespace-only text is kept so that the scenario's pretty-printing is
// what the router sends.
constexpr unsigned parse_options = pugi::parse_default | pugi::parse_ws_pcdata;
// The device list and a single device go out with this in front; the template list goes without
// it.
constexpr const char* xml_declaration = "<?xml version=\"1.0\" ?>\n";
constexpr const char* whitespace = " \t\r\n";

// An element's text without the line breaks and indentation that some
// firmware puts around values.
std::string value_of(pugi::xml_node element)
{
    const std::string text = element.text().get();
    const std::size_t begin = text.find_first_not_of(whitespace);
    // A missing element, an empty one and one with only whitespace all give "", so a caller that
    // must tell them apart has to test the node itself.
    if (begin == std::string::npos) {
        return "";
    }
    return text.substr(begin, text.find_last_not_of(whitespace) + 1 - begin);
}

// Replaces the value and keeps the whitespace around it.
void set_value(pugi::xml_node element, const std::string& value)
{
    pugi::xml_text text = element.text();
    const std::string old = text.get();
    const std::size_t begin = old.find_first_not_of(whitespace);
    // With no old value there is no place to keep, and the new value becomes the whole text.
    // Otherwise "\n  42\n" set to 44 becomes "\n  44\n".
    if (begin == std::string::npos) {
        text.set(value.c_str());
        return;
    }
    const std::size_t end = old.find_last_not_of(whitespace) + 1;
    text.set((old.substr(0, begin) + value + old.substr(end)).c_str());
}

// Digits, optionally followed by a point and zeros: "43" and "43.0".
std::optional<int> whole_number(std::string_view text)
{
    const std::size_t point = text.find('.');
    // Without a point, find() gives npos and substr() takes the whole text.
    const std::string_view digits = text.substr(0, point);
    // At most six digits, so std::stoi cannot overflow; signs and spaces are refused here too.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // "43.5" is refused rather than rounded. "43." passes, because nothing but zeros follows the
    // point.
    if (point != std::string_view::npos &&
        text.substr(point + 1).find_first_not_of('0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::stoi(std::string(digits));
}

// Half degrees 16..56 (8 to 28 degrees), 253 = off, 254 = on.
std::optional<int> tsoll_value(std::string_view text)
{
    // 42 stands for 21 degrees; 15 and 57 are just outside the range and give nothing.
    const std::optional<int> value = whole_number(text);
    if (value && ((*value >= 16 && *value <= 56) || *value == 253 || *value == 254)) {
        return value;
    }
    return std::nullopt;
}

std::optional<int> percentage_value(std::string_view text)
{
    const std::optional<int> value = whole_number(text);
    // whole_number() takes no sign, so a lower bound is not needed.
    if (value && *value <= 100) {
        return value;
    }
    return std::nullopt;
}

pugi::xml_node switch_state(pugi::xml_node device)
{
    return device.child("switch").child("state");
}

pugi::xml_node onoff_state(pugi::xml_node device)
{
    return device.child("simpleonoff").child("state");
}

pugi::xml_node tsoll_element(pugi::xml_node device)
{
    return device.child("hkr").child("tsoll");
}

pugi::xml_node level_element(pugi::xml_node device)
{
    return device.child("levelcontrol").child("levelpercentage");
}

// Empty when the device cannot be switched, which is how callers test for that. <switch> comes
// first, but set_onoff() keeps both elements equal, so the choice does not change the value.
pugi::xml_node state_element(pugi::xml_node device)
{
    const pugi::xml_node state = switch_state(device);
    return state ? state : onoff_state(device);
}

// A plug unit can carry both <switch> and <simpleonoff>; they must agree.
void set_onoff(pugi::xml_node device, const std::string& state)
{
    for (pugi::xml_node element : {switch_state(device), onoff_state(device)}) {
        if (element) {
            set_value(element, state);
        }
    }
}

// Keeps the two forms of the level in step: 33 % becomes 84 and 100 % becomes 255. The rounding
// matters, since 2.55 * 100 falls just below 255 in floating point and cutting it off would give
// 254.
void set_level(pugi::xml_node device, int percentage)
{
    set_value(level_element(device), std::to_string(percentage));
    const pugi::xml_node level = device.child("levelcontrol").child("level");
    if (level) {
        set_value(level, std::to_string(std::lround(2.55 * percentage)));
    }
}

// Routers list <txbusy> right after <present>; a scenario may leave it out.
void set_txbusy(pugi::xml_node device, const char* busy)
{
    pugi::xml_node element = device.child("txbusy");
    // The element is created on first use and stays in the list from then on.
    if (!element) {
        element = device.child("present")
                      ? device.insert_child_after("txbusy", device.child("present"))
                      : device.append_child("txbusy");
    }
    set_value(element, busy);
}

// A missing element is a bad request, while one that is there but empty is answered with "inval".
Reply value_reply(pugi::xml_node element)
{
    if (!element) {
        return bad_request();
    }
    const std::string value = value_of(element);
    return text_reply(value.empty() ? "inval" : value);
}

// The whitespace in front of the element's start tag on its line.
std::string indentation_of(pugi::xml_node element)
{
    // The whitespace is a text node of its own because the document is parsed with
    // parse_ws_pcdata. For "\n    " the result is the four spaces; an element that follows another
    // on the same line has no indentation.
    const pugi::xml_node before = element.previous_sibling();
    if (before.type() != pugi::node_pcdata) {
        return "";
    }
    const std::string space = before.value();
    const std::size_t line_start = space.rfind('\n');
    return line_start == std::string::npos ? "" : space.substr(line_start + 1);
}

std::string replace_all(const std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text would match at each position without moving on, and the loop would not
    // end.
    if (from.empty())
        return text;
    std::string result;
    std::size_t start = 0;
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, start)) {
        result.append(text, start, pos - start);
        result += to;
        // The search goes on behind the match, so text that was just put in is not searched again.
        start = pos + from.size();
    }
    result.append(text, start);
    return result;
}

// Shortens the indentation in the text nodes at all depths. With a device indented by two spaces,
// a child at four moves to two, and the steps between the levels stay as they were.
void remove_indentation(pugi::xml_node node, const std::string& line_prefix)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_pcdata) {
            remove_indentation(child, line_prefix);
            continue;
        }
        child.set_value(replace_all(child.value(), line_prefix, "\n").c_str());
    }
}

// A device sent on its own stands one indentation level further out than
// inside the list.
std::string standalone(pugi::xml_node device)
{
    // Works on a copy, so the list keeps its own formatting.
    pugi::xml_document copy;
    copy.append_copy(device);
    // Read from the original, because the copy has no text node in front of it.
    const std::string indentation = indentation_of(device);
    if (!indentation.empty()) {
        remove_indentation(copy, "\n" + indentation);
    }
    return serialised(copy.document_element());
}

// Removes an element together with the line it stood on.
void remove_line(pugi::xml_node element)
{
    const pugi::xml_node before = element.previous_sibling();
    // The whitespace in front holds the line break and the indentation; left behind, it would show
    // as an empty line. Text with other content is kept.
    if (before.type() == pugi::node_pcdata &&
        std::string_view(before.value()).find_first_not_of(whitespace) == std::string_view::npos) {
        element.parent().remove_child(before);
    }
    element.parent().remove_child(element);
}

pugi::xml_node only_child(pugi::xml_node root, const char* name)
{
    pugi::xml_node child = root.child(name);
    // When there is no such child both nodes are empty, so this check may come before the one for
    // a missing child.
    if (child.next_sibling(name)) {
        throw std::runtime_error(std::string("scenario: more than one <") + name + ">");
    }
    if (!child) {
        // A scenario may leave a list out. It is then served as an empty one, and the rest of the
        // class can rely on the node being there.
        child = root.append_child(name);
        child.append_attribute("version") = "1";
    }
    return child;
}

} // namespace

Household::Household(const std::string& scenario_xml)
{
    const pugi::xml_parse_result parsed =
        m_document.load_buffer(scenario_xml.data(), scenario_xml.size(), parse_options);
    if (!parsed) {
        throw std::runtime_error(std::string("scenario: ") + parsed.description() + " at offset " +
                                 std::to_string(parsed.offset));
    }
    const pugi::xml_node root = m_document.document_element();
    if (std::string_view(root.name()) != "scenario") {
        throw std::runtime_error("scenario: the root element must be <scenario>");
    }
    // An absent attribute leaves the member's default alone, while an empty one is present and
    // replaces it.
    if (root.attribute("user")) {
        m_user = root.attribute("user").value();
    }
    if (root.attribute("password")) {
        m_password = root.attribute("password").value();
    }
    if (root.attribute("firmware")) {
        m_firmware = firmware_from_text(root.attribute("firmware").value());
        if (!m_firmware) {
            throw std::runtime_error(
                "scenario: firmware must be \"old\", \"7.5x\", \"8.x\" or \"8.2x\"");
        }
    }
    // The device list has to be set before the two take_ calls below, because both look up the
    // devices they name with find_device().
    m_devicelist = only_child(root, "devicelist");
    m_templatelist = only_child(root, "templatelist");
    m_triggerlist = only_child(root, "triggerlist");
    m_routines = Routines(m_triggerlist);
    m_relative_times = RelativeTimes(root);
    take_template_settings();
    take_outside_changes(root);
}

void Household::set_device_behaviour(Firmware firmware, std::chrono::milliseconds busy_time)
{
    // Commands go by this member. What the scenario asks for stays in m_firmware, and the two are
    // not linked here.
    m_device_firmware = firmware;
    m_busy_time = busy_time;
}

Reply Household::run(const std::string& command, const Params& params)
{
    // The order decides who wins. Overdue switches take effect first, so an outside change that is
    // due by now is applied on top of them. Switches and outside changes are timed by Clock, while
    // the modes use now(), which follows m_clock when one is set.
    settle_switches();
    end_due_modes();
    take_due_outside_changes();
    m_relative_times.update(now());
    if (m_device_firmware == Firmware::v8_2x) {
        m_rest.update_device_list(m_devicelist, now());
    }
    // Every command the simulated router knows; the others it answers with 400.
    using Handler = Reply (Household::*)(const Params&);
    // Built once and shared by all households. A new command needs an entry here and a method with
    // the same signature.
    static const std::map<std::string, Handler> handlers = {
        {"getdevicelistinfos", &Household::getdevicelistinfos},
        {"gettemplatelistinfos", &Household::gettemplatelistinfos},
        {"getdeviceinfos", &Household::getdeviceinfos},
        {"gettemperature", &Household::gettemperature},
        {"gethkrtsoll", &Household::gethkrtsoll},
        {"sethkrtsoll", &Household::sethkrtsoll},
        {"setswitchtoggle", &Household::setswitchtoggle},
        {"setswitchon", &Household::setswitchon},
        {"setswitchoff", &Household::setswitchoff},
        {"setsimpleonoff", &Household::setsimpleonoff},
        {"setlevelpercentage", &Household::setlevelpercentage},
        {"applytemplate", &Household::applytemplate},
        {"setblind", &Household::setblind},
        {"sethkrboost", &Household::sethkrboost},
        {"sethkrwindowopen", &Household::sethkrwindowopen},
        {"setcolor", &Household::setcolor},
        {"setcolortemperature", &Household::setcolortemperature},
        {"getcolordefaults", &Household::getcolordefaults},
        {"getswitchpower", &Household::getswitchpower},
        {"getswitchenergy", &Household::getswitchenergy},
        {"getbasicdevicestats", &Household::getbasicdevicestats},
        {"gettriggerlistinfos", &Household::gettriggerlistinfos},
        {"settriggeractive", &Household::settriggeractive},
    };
    const auto handler = handlers.find(command);
    if (handler == handlers.end()) {
        return bad_request();
    }
    return (this->*handler->second)(params);
}

Reply Household::rest(const std::string& method,
                      const std::string& path,
                      const std::string& body,
                      bool may_configure)
{
    // Other firmware answers as a web server does for an unknown path, whatever the method or
    // body.
    if (m_device_firmware != Firmware::v8_2x) {
        return Reply{404, "<html><body>404 Not Found</body></html>", "text/html"};
    }
    // Done here as well, so that this interface does not show a switch or mode whose time is
    // already over.
    settle_switches();
    end_due_modes();
    return m_rest.answer(method, path, body, may_configure, m_devicelist, now());
}

// Reads the document as the last request left it. While a switch is pending this is still the old
// state, and an unknown identifier gives "".
std::string Household::device_state(const std::string& ain) const
{
    return value_of(state_element(find_device(ain)));
}

std::string Household::level_percentage(const std::string& ain) const
{
    return value_of(level_element(find_device(ain)));
}

std::string Household::tsoll(const std::string& ain) const
{
    return value_of(tsoll_element(find_device(ain)));
}

// Devices and groups both answer to their identifier.
pugi::xml_node Household::find_device(const std::string& ain) const
{
    // The first match counts; without one the node is empty, and calls chained to it give empty
    // nodes too.
    return m_devicelist.find_child_by_attribute("identifier", ain.c_str());
}

// The state the device goes to next, counted from what it was last told.
std::string Household::commanded_state(const std::string& ain, pugi::xml_node state) const
{
    // Matters for a toggle sent to a busy device. With state 0, a first toggle leaves 1 pending; a
    // second one has to start from that 1 and go to 0, where the element, still at 0, would lead
    // to 1 again.
    const auto pending = m_pending.find(ain);
    return pending == m_pending.end() ? value_of(state) : pending->second.state;
}

// Switching a group switches each of its members that can be switched.
void Household::switch_device(const std::string& ain, const std::string& state)
{
    const pugi::xml_node device = find_device(ain);
    // Members go through this same method, so each gets its own pending entry and busy flag. Those
    // without a state are passed over.
    for (pugi::xml_node member : group_members(m_devicelist, device)) {
        if (state_element(member)) {
            switch_device(member.attribute("identifier").value(), state);
        }
    }
    // Older firmware, or a busy time of zero or less, switches at once.
    if (!is_8x(m_device_firmware) || m_busy_time.count() <= 0) {
        set_onoff(device, state);
        return;
    }
    // A new command for a busy device replaces the state it waits for and starts the busy time
    // again.
    m_pending[ain] = PendingSwitch{state, Clock::now() + m_busy_time};
    set_txbusy(device, "1");
}

// A busy device that has had its time takes its new state.
void Household::settle_switches()
{
    // Read once, so all pending switches are measured against the same moment.
    const Clock::time_point now = Clock::now();
    for (auto pending = m_pending.begin(); pending != m_pending.end();) {
        if (pending->second.due > now) {
            ++pending;
            continue;
        }
        const pugi::xml_node device = find_device(pending->first);
        set_onoff(device, pending->second.state);
        set_txbusy(device, "0");
        // erase() returns the next entry, which is why the loop header does not advance the
        // iterator.
        pending = m_pending.erase(pending);
    }
}

namespace {

// Sets the element's value where the device has it; false when it has not.
bool set_if_there(pugi::xml_node element, const char* value)
{
    if (!element) {
        return false;
    }
    set_value(element, value);
    return true;
}

bool set_battery_low(pugi::xml_node device)
{
    // Both calls are made before the results are combined; written as one || expression, the
    // second would be skipped whenever the first succeeded.
    const bool beside = set_if_there(device.child("batterylow"), "1");
    const bool inside = set_if_there(device.child("hkr").child("batterylow"), "1");
    return beside || inside;
}

} // namespace

// Returns false for an unknown device, an unknown change and a device that lacks the element to
// change.
bool Household::change_from_outside(const std::string& change, const std::string& ain)
{
    const pugi::xml_node device = find_device(ain);
    if (!device) {
        return false;
    }
    if (change == "on" || change == "off") {
        if (!state_element(device)) {
            return false;
        }
        // Drops a command that is still waiting; otherwise settle_switches() would later write the
        // older state over this one.
        m_pending.erase(ain);
        set_onoff(device, change == "on" ? "1" : "0");
        return true;
    }
    const pugi::xml_node hkr = device.child("hkr");
    if (change == "alert" || change == "calm") {
        return set_if_there(device.child("alert").child("state"), change == "alert" ? "1" : "0");
    }
    if (change == "window") {
        // Sets the flag and leaves the end time alone. Where that is 0, the window stays open for
        // end_due_modes().
        return set_if_there(hkr.child("windowopenactiv"), "1");
    }
    if (change == "boost-end") {
        return set_if_there(hkr.child("boostactive"), "0");
    }
    if (change == "battery-low") {
        return set_battery_low(device);
    }
    if (change == "gone" || change == "back") {
        return set_if_there(device.child("present"), change == "gone" ? "0" : "1");
    }
    return false;
}

void Household::take_outside_changes(pugi::xml_node root)
{
    const pugi::xml_node outside = root.child("kivaro-outside");
    if (!outside) {
        return;
    }
    const int every = outside.attribute("every").as_int();
    // A missing attribute or one that is no number reads as 0 and is refused too.
    // take_due_outside_changes() divides by this interval, so it must not be 0.
    if (every <= 0) {
        throw std::runtime_error("scenario: <kivaro-outside> needs every=\"seconds\" above 0");
    }
    m_outside_every = std::chrono::seconds(every);
    for (pugi::xml_node change : outside.children("change")) {
        m_outside.push_back({change.attribute("what").value(), change.attribute("ain").value()});
        // Checked while loading, so a misspelt identifier stops the start instead of being ignored
        // later.
        if (!find_device(m_outside.back().ain)) {
            throw std::runtime_error("scenario: <kivaro-outside> names no device \"" +
                                     m_outside.back().ain + "\"");
        }
    }
    remove_line(outside);
}

void Household::take_due_outside_changes()
{
    // Comes before the division below, as the interval is read only from a scenario that has
    // outside changes.
    if (m_outside.empty()) {
        return;
    }
    // Counts the whole intervals since the start: with every="10", 3 are due after 35 seconds.
    const auto due = std::size_t((Clock::now() - m_started) / m_outside_every);
    // Catches up in order on all steps that came due since the last request, however long ago that
    // was.
    for (; m_outside_done < due; ++m_outside_done) {
        // Starts over at the end of the list: with two changes, the third step is the first change
        // again. A change that the device cannot take still uses up its step.
        const OutsideChange& next = m_outside[m_outside_done % m_outside.size()];
        change_from_outside(next.change, next.ain);
    }
}

// Our <kivaro-sets> elements say what applying does; the router's list never
// shows them, so they leave the served document here.
void Household::take_template_settings()
{
    for (pugi::xml_node entry : m_templatelist.children("template")) {
        const std::string name = entry.child_value("name");
        // The subscript creates the entry even for a template without settings. applytemplate()
        // therefore knows that template and accepts it, though nothing changes.
        std::vector<Setting>& settings = m_template_settings[entry.attribute("identifier").value()];
        pugi::xml_node sets = entry.child("kivaro-sets");
        while (sets) {
            settings.push_back(read_setting(sets, name));
            // Fetched before the removal, since the removed node can no longer lead to its
            // sibling.
            const pugi::xml_node next = sets.next_sibling("kivaro-sets");
            remove_line(sets);
            sets = next;
        }
    }
}

Household::Setting Household::read_setting(pugi::xml_node sets,
                                           const std::string& template_name) const
{
    // Always throws, so the code after a call to it can rely on the condition that was checked.
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error("scenario: template \"" + template_name + "\": " + what);
    };
    Setting setting;
    setting.ain = sets.attribute("ain").value();
    const pugi::xml_node device = find_device(setting.ain);
    if (!device) {
        fail("no device \"" + setting.ain + "\"");
    }
    // Each attribute is optional. One that is absent leaves its field empty, and apply() then
    // leaves that value of the device as it is.
    if (const pugi::xml_attribute state = sets.attribute("state")) {
        setting.state = state.value();
        if ((setting.state != "0" && setting.state != "1") || !state_element(device)) {
            fail("cannot set state \"" + *setting.state + "\" on \"" + setting.ain + "\"");
        }
    }
    if (const pugi::xml_attribute tsoll = sets.attribute("tsoll")) {
        // An invalid value also ends up as an empty field, so it is reported here, where the
        // attribute is known to exist.
        setting.tsoll = tsoll_value(tsoll.value());
        if (!setting.tsoll || !tsoll_element(device)) {
            fail("cannot set tsoll \"" + std::string(tsoll.value()) + "\" on \"" + setting.ain +
                 "\"");
        }
    }
    if (const pugi::xml_attribute level = sets.attribute("level")) {
        setting.level = percentage_value(level.value());
        if (!setting.level || !level_element(device)) {
            fail("cannot set level \"" + std::string(level.value()) + "\" on \"" + setting.ain +
                 "\"");
        }
    }
    // Most likely to be hit by a misspelt attribute name, which would otherwise pass unnoticed.
    if (!setting.state && !setting.tsoll && !setting.level) {
        fail("<kivaro-sets> for \"" + setting.ain + "\" sets nothing");
    }
    return setting;
}

void Household::apply(const Setting& setting)
{
    // No check is needed: read_setting() has made sure that the device and its elements exist.
    const pugi::xml_node device = find_device(setting.ain);
    if (setting.state) {
        // A template overrides a switch command the device has not taken yet.
        if (m_pending.erase(setting.ain) > 0) {
            // With the pending entry gone, settle_switches() would no longer reset the flag and
            // the device would stay busy.
            set_txbusy(device, "0");
        }
        set_onoff(device, *setting.state);
    }
    if (setting.tsoll) {
        set_value(tsoll_element(device), std::to_string(*setting.tsoll));
    }
    if (setting.level) {
        set_level(device, *setting.level);
    }
}

Reply Household::getdevicelistinfos(const Params&)
{
    return xml_reply(xml_declaration + serialised(m_devicelist));
}

Reply Household::gettemplatelistinfos(const Params&)
{
    return xml_reply(serialised(m_templatelist));
}

Reply Household::getdeviceinfos(const Params& params)
{
    // An old router refuses the command even for a device it has.
    if (m_device_firmware == Firmware::old) {
        return bad_request();
    }
    // Groups are found here as well, since they carry an identifier like devices.
    const pugi::xml_node device = find_device(param(params, "ain"));
    if (!device) {
        return bad_request();
    }
    return xml_reply(xml_declaration + standalone(device));
}

Reply Household::gettemperature(const Params& params)
{
    // An unknown device, or one without a temperature, ends in an empty node, which value_reply()
    // turns into a bad request.
    return value_reply(find_device(param(params, "ain")).child("temperature").child("celsius"));
}

Reply Household::gethkrtsoll(const Params& params)
{
    return value_reply(tsoll_element(find_device(param(params, "ain"))));
}

// A heating group takes the target for each of its members as well.
Reply Household::sethkrtsoll(const Params& params)
{
    const pugi::xml_node device = find_device(param(params, "ain"));
    const std::optional<int> value = tsoll_value(param(params, "param"));
    // The addressed entry itself needs a target temperature; a group without one is refused even
    // if its members have theirs.
    if (!tsoll_element(device) || !value) {
        return bad_request();
    }
    std::vector<pugi::xml_node> targets = group_members(m_devicelist, device);
    targets.push_back(device);
    for (pugi::xml_node target : targets) {
        // Members that are no thermostats are left out without an error.
        if (tsoll_element(target)) {
            set_value(tsoll_element(target), std::to_string(*value));
        }
    }
    // Sends the number as it was understood, so "43.0" is answered with "43".
    return text_reply(std::to_string(*value));
}

Reply Household::setswitchtoggle(const Params& params)
{
    const std::string ain = param(params, "ain");
    const pugi::xml_node state = switch_state(find_device(ain));
    if (!state) {
        return bad_request();
    }
    // Any state other than "1", an empty one included, switches on.
    const std::string next = commanded_state(ain, state) == "1" ? "0" : "1";
    switch_device(ain, next);
    // The reply names the commanded state, which a busy device shows in the list only after its
    // busy time.
    return text_reply(next);
}

Reply Household::setswitchon(const Params& params)
{
    return setswitchto(params, "1");
}

Reply Household::setswitchoff(const Params& params)
{
    return setswitchto(params, "0");
}

Reply Household::setswitchto(const Params& params, const std::string& state)
{
    const std::string ain = param(params, "ain");
    // Asks for <switch> in particular; a device with only <simpleonoff> has to be switched by
    // setsimpleonoff().
    if (!switch_state(find_device(ain))) {
        return bad_request();
    }
    switch_device(ain, state);
    return text_reply(state);
}

// The router answers this one with an empty body.
Reply Household::setsimpleonoff(const Params& params)
{
    const std::string ain = param(params, "ain");
    const pugi::xml_node state = onoff_state(find_device(ain));
    const std::string onoff = param(params, "onoff");
    if (!state || (onoff != "0" && onoff != "1" && onoff != "2")) {
        return bad_request();
    }
    if (onoff == "2") {
        // 2 means toggle and starts from the commanded state, as setswitchtoggle() does.
        switch_device(ain, commanded_state(ain, state) == "1" ? "0" : "1");
    } else {
        switch_device(ain, onoff);
    }
    return Reply{};
}

Reply Household::setlevelpercentage(const Params& params)
{
    const pugi::xml_node device = find_device(param(params, "ain"));
    const std::optional<int> percentage = percentage_value(param(params, "level"));
    // Refused before anything is written. The level is set on the addressed entry alone and not
    // passed on to members.
    if (!level_element(device) || !percentage) {
        return bad_request();
    }
    set_level(device, *percentage);
    return Reply{};
}

Reply Household::applytemplate(const Params& params)
{
    const std::string ain = param(params, "ain");
    const auto settings = m_template_settings.find(ain);
    if (settings == m_template_settings.end()) {
        return bad_request();
    }
    // Settings are applied in the order of the scenario, so a later one for the same device wins.
    for (const Setting& setting : settings->second) {
        apply(setting);
    }
    // Applied templates are recorded in order, repeats included; refused ones are not.
    m_applied.push_back(ain);
    return text_reply(ain);
}

// Routers count 100 % as closed. The blind is where it was sent at once.
Reply Household::setblind(const Params& params)
{
    const pugi::xml_node device = find_device(param(params, "ain"));
    const std::string target = param(params, "target");
    if (m_device_firmware == Firmware::old || !device.child("blind") || !level_element(device)) {
        return bad_request();
    }
    if (target == "open") {
        set_level(device, 0);
    } else if (target == "close") {
        set_level(device, 100);
    } else if (target != "stop") {
        // "stop" is accepted and changes nothing, because the blind has already reached its
        // target. Any other word is refused.
        return bad_request();
    }
    return Reply{};
}

Reply Household::gettriggerlistinfos(const Params&)
{
    // The answer depends on the firmware, so it is passed along, as in the method below.
    return m_routines.list(m_device_firmware);
}

Reply Household::settriggeractive(const Params& params)
{
    return m_routines.set_active(params, m_device_firmware);
}

} // namespace routersim
