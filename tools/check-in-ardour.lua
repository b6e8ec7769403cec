-- Run by tools/check-in-ardour.sh inside ardour7-lua: puts Marrowtone (the
-- VST3 or the LV2, as FORMAT says) on a track of a new session, sets Wow,
-- writes an automation line for it, saves, reopens and reads both back.
local folder, name = os.getenv ("SESSION_DIR"), "marrowtone"
local lv2 = os.getenv ("FORMAT") == "lv2"
-- The host sets VST3 parameters in 0..1, LV2 control ports in their own units.
local wowValue = lv2 and 42.5 or 0.425
local automated = lv2 and { 10, 90 } or { 0.1, 0.9 }

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the Dummy backend did not start")

-- Ardour numbers a plug-in's controls apart from its other ports (the LV2's
-- audio ports come first).
local function wowIndex (insert)
    local plugin = insert:plugin (0)
    local control = 0
    for i = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_is_control (i) then
            if plugin:parameter_is_input (i) and plugin:parameter_label (i) == "Wow" then
                return control
            end
            control = control + 1
        end
    end
    error ("Marrowtone has no Wow parameter")
end

local session = create_session (folder, name, 48000)
assert (session, "could not create the session")
local track = session:new_audio_track (2, 2, nil, 1, "Tape", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local processor = ARDOUR.LuaAPI.new_plugin (session, lv2 and "https://quillfen.audio/plugins/marrowtone" or "Marrowtone",
                                            lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3, "")
assert (not processor:isnil (), "Ardour does not know Marrowtone")
assert (track:add_processor_by_index (processor, 0, nil, true) == 0, "could not insert Marrowtone")

local insert = processor:to_plugininsert ()
local wow = wowIndex (insert)
ARDOUR.LuaAPI.set_plugin_insert_param (insert, wow, wowValue)

-- Wow rises from the first automated value to the second over one second.
local _, list = ARDOUR.LuaAPI.plugin_automation (processor, wow)
assert (list and not list:isnil (), "Wow cannot be automated")
list:add (Temporal.timepos_t (0), automated[1], false, true)
list:add (Temporal.timepos_t (48000), automated[2], false, true)
session:save_state ("", false, false, false, false, false)
close_session ()

session = load_session (folder, name)
assert (session, "could not reopen the session")
local reopened = session:route_by_name ("Tape"):nth_plugin (0)
assert (not reopened:isnil (), "Marrowtone is gone from the reopened session")
local restored = ARDOUR.LuaAPI.get_plugin_insert_param (reopened:to_plugininsert (), wow, false)
print ("Wow set to " .. wowValue .. ", reopened as " .. restored)
assert (math.abs (restored - wowValue) < 1e-4, "Wow was not restored")
print ("Wow restored")

local events = {}
local _, reopenedList = ARDOUR.LuaAPI.plugin_automation (reopened, wow)
for event in reopenedList:events ():iter () do
    table.insert (events, event.value)
end
print ("Wow automation reopened with " .. #events .. " points: " .. table.concat (events, ", "))
assert (#events == 2 and math.abs (events[1] - automated[1]) < 1e-4 and math.abs (events[2] - automated[2]) < 1e-4,
        "Wow's automation was not restored")
print ("Wow automation restored")

-- Closing a reopened session hangs Ardour 7.3's headless runner (its
-- graph waits for the Dummy backend's process thread for ever), so leave.
os.exit (0)
