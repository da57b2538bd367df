// What the network subsystem adds to the generated scenes: the network objects of the garage and
// the town, the town's player registry, the name tag template and the network play screen.
#include <string>

#include "world/content.h"
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

namespace {

// Builds the multiplayer objects as JSON and hands them to the scene lists and the output files.
// AddNetworkScenes is the way in; it calls the builders above it, which nest small rectangles with
// their components into larger ones. OptionsWindow makes the biggest tree, a holder with a Root
// and four sub-windows, and then wires the screen's component to the parts by path. That wiring is
// plain strings, so an object's name and the paths ending in it must change together. The path
// below holds only while the holder keeps its name and hangs directly under Canvas.
constexpr const char* kWindow = "Canvas/MultiplayerOptionsWindow";
const Color kPanel(0.1f, 0.11f, 0.13f, 0.94f), kField(1, 1, 1, 1), kButton(0.2f, 0.45f, 0.75f, 1),
    kBackButton(0.4f, 0.4f, 0.42f, 1), kTextColor(1, 1, 1, 1), kFieldText(0.08f, 0.08f, 0.08f, 1),
    kPlaceholder(0.5f, 0.5f, 0.5f, 1);

// Labels carry an entry number instead of wording: Marker(47) gives "string_from_language 47".
// Entries 51 and 52 each serve as a window title and as button texts, so a changed entry shows in
// several places.
std::string Marker(int entry) { return "string_from_language " + std::to_string(entry); }

// UiRect anchors a rectangle at a single point, so the two anchors are overwritten here to span
// the parent. With position and size left at zero the rectangle fills it exactly. This relies on
// the rectangle's own component being the first in the list.
ojson Stretch(const std::string& name) {
  ojson o = UiRect(name, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(0));
  o["components"][0]["fields"]["anchorMin"] = J(Vec2(0, 0));
  o["components"][0]["fields"]["anchorMax"] = J(Vec2(1, 1));
  return o;
}

// Texts take no pointer hits, so a click on a caption goes to the plate or button beneath it.
ojson TextComponent(const std::string& text, int fontSize, const Color& color, int alignment) {
  return Component("Text", {{"text", text},
                            {"fontSize", fontSize},
                            {"color", J(color)},
                            {"alignment", alignment},
                            {"bestFit", true},
                            {"raycastTarget", false}});
}

// alignment: 3 middle left, 4 middle centre.
ojson Label(const std::string& name, const Vec2& pos, const Vec2& size, const std::string& text, int fontSize,
            int alignment = 3) {
  // Anchor and pivot are both the top centre: pos.y is where the top edge lies relative to the
  // parent's top, negative going down, and pos.x shifts the middle sideways.
  ojson o = UiRect(name, Vec2(0.5f, 1), Vec2(0.5f, 1), pos, size);
  o["components"].push_back(TextComponent(text, fontSize, kTextColor, alignment));
  return o;
}

ojson Plate(const std::string& name, const Vec2& pos, const Vec2& size, const Color& color) {
  ojson o = UiRect(name, Vec2(0.5f, 1), Vec2(0.5f, 1), pos, size);
  // Unlike a text, the image catches pointer hits, which the buttons and inputs built on a plate
  // depend on.
  o["components"].push_back(Component("Image", {{"color", J(color)}, {"raycastTarget", true}}));
  return o;
}

ojson Call(const std::string& target, const std::string& type, const std::string& method) {
  // The extra pair of braces makes this a list of one call object; without it the three pairs
  // would become three separate entries.
  return ojson::array({{{"target", target}, {"type", type}, {"method", method}}});
}

// A button named after its handler without "On", calling it on the screen.
ojson ButtonObject(const std::string& method, const Vec2& pos, const Vec2& size, const std::string& text,
                   const Color& color = kButton) {
  // The first two letters are cut off unchecked, so the method name has to start with "On". The
  // result is also the object's name in paths: "OnFindLocalServerButton" gives the
  // "FindLocalServerButton" that OptionsWindow refers to.
  ojson b = Plate(method.substr(2), pos, size, color);
  b["components"].push_back(Component("Button", {{"onClick", Call(kWindow, "MultiplayerOptionsWindow", method)}}));
  ojson label = Stretch("Text");
  label["components"].push_back(TextComponent(text, 40, kTextColor, 4));
  b["children"].push_back(std::move(label));
  return b;
}

ojson Input(const std::string& name, const Vec2& pos, const Vec2& size, int placeholderEntry) {
  // The field refers to its two children as "./Text" and "./Placeholder", so the names given to
  // them below must stay the same.
  ojson in = Plate(name, pos, size, kField);
  in["components"].push_back(Component("InputField", {{"text", ""},
                                                      {"textComponent", "./Text"},
                                                      {"placeholder", "./Placeholder"},
                                                      {"characterLimit", 64}}));
  ojson text = Stretch("Text");
  // On a stretched rectangle the size is added to the parent's, so -24 leaves a margin of 12 on
  // either side: a field 560 wide has 536 for its text. The placeholder gets the same inset, so
  // that both start at the same place.
  text["components"][0]["fields"]["sizeDelta"] = J(Vec2(-24, 0));
  text["components"].push_back(TextComponent("", 38, kFieldText, 3));
  ojson placeholder = Stretch("Placeholder");
  placeholder["components"][0]["fields"]["sizeDelta"] = J(Vec2(-24, 0));
  placeholder["components"].push_back(TextComponent(Marker(placeholderEntry), 38, kPlaceholder, 3));
  in["children"].push_back(std::move(text));
  in["children"].push_back(std::move(placeholder));
  return in;
}

// A label and its input on one row of a sub-window.
void Row(ojson& window, float y, int labelEntry, const std::string& input, int placeholderEntry) {
  // The label spans x from -530 to -50 and the input from -30 to 530, which leaves a gap of 20 and
  // stays inside the window's half width of 600. The input's object name is the one OptionsWindow
  // uses in its paths.
  window["children"].push_back(Label(input + "Label", Vec2(-290, y), Vec2(480, 80), Marker(labelEntry), 40));
  window["children"].push_back(Input(input, Vec2(250, y), Vec2(560, 80), placeholderEntry));
}

ojson SubWindow(const std::string& name) {
  // The sub-windows share this size and the centre of Root, so they lie on top of one another. The
  // height of 900 also enters the position of the shared port input.
  ojson w = UiRect(name, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(1200, 900));
  w["components"].push_back(Component("Image", {{"color", J(kPanel)}, {"raycastTarget", true}}));
  return w;
}

// Its lower edge is at -880, 20 above the bottom of the window. It ends at x = -250, where the
// address text of the main window begins.
ojson BackButton() { return ButtonObject("OnBackButton", Vec2(-400, -790), Vec2(300, 90), Marker(48), kBackButton); }

// The scrolling list of servers found, with its (inactive) line template.
ojson ServersScrollView() {
  // Spelled out from the canvas down, so it must follow the names of Root, the connect window and
  // this view.
  const std::string view = std::string(kWindow) + "/Root/ConnectToServerWindow/ServersScrollView";
  ojson sv = Plate("ServersScrollView", Vec2(0, -270), Vec2(1100, 480), Color(0, 0, 0, 0.35f));
  sv["components"].push_back(Component("ScrollRect", {{"content", "./Content"}, {"vertical", true}, {"horizontal", false}}));
  sv["components"].push_back(Component("ServersScrollViewScript", {{"ContentObject", view + "/Content"},
                                                                   {"ServerLinePrefab", view + "/ServerLine"}}));
  // The content is stretched along the top edge with its pivot there and starts with no height, so
  // any height given to it extends downwards.
  ojson content = UiRect("Content", Vec2(0.5f, 1), Vec2(0.5f, 1), Vec2(0), Vec2(0, 0));
  content["components"][0]["fields"]["anchorMin"] = J(Vec2(0, 1));
  content["components"][0]["fields"]["anchorMax"] = J(Vec2(1, 1));
  sv["children"].push_back(std::move(content));

  // The template is a sibling of Content, not a child, so it isn't itself an entry of the list.
  // Its pivot is its middle: at -35 and 64 high it covers 3 to 67 below the top edge.
  ojson line = UiRect("ServerLine", Vec2(0.5f, 1), Vec2(0.5f, 0.5f), Vec2(0, -35), Vec2(1080, 64));
  line["active"] = false;
  line["components"].push_back(Component("Image", {{"color", J(Color(0.25f, 0.3f, 0.38f, 1))}, {"raycastTarget", true}}));
  // The target "." and the "./" paths below are relative to the line itself, so a copy of it can
  // refer to its own button and texts.
  line["components"].push_back(Component("Button", {{"onClick", Call(".", "ServerLineScript", "OnClick")}}));
  line["components"].push_back(Component("ServerLineScript", {{"ServerNameText", "./ServerNameText"},
                                                              {"PlayersInfoText", "./PlayersInfoText"},
                                                              {"IPAddressText", "./IPAddressText"},
                                                              {"PortText", "./PortText"}}));
  // Here x is the middle of a cell. The four cover -520 to -80, -50 to 110, 120 to 400 and 410 to
  // 530, without overlap and within the line's half width of 540.
  struct Cell {
    const char* name;
    float x, width;
  } cells[] = {{"ServerNameText", -300, 440}, {"PlayersInfoText", 30, 160}, {"IPAddressText", 260, 280}, {"PortText", 470, 120}};
  for (const Cell& c : cells) {
    ojson t = UiRect(c.name, Vec2(0.5f), Vec2(0.5f), Vec2(c.x, 0), Vec2(c.width, 60));
    t["components"].push_back(TextComponent("", 34, kTextColor, 3));
    line["children"].push_back(std::move(t));
  }
  sv["children"].push_back(std::move(line));
  return sv;
}

ojson OptionsWindow() {
  const std::string root = std::string(kWindow) + "/Root";
  // The screen's component goes on this holder, while the dark backdrop and the windows are under
  // Root. Hiding Root therefore leaves the object with the component active.
  ojson holder = Stretch("MultiplayerOptionsWindow");
  ojson r = Stretch("Root");
  r["components"].push_back(Component("Image", {{"color", J(Color(0, 0, 0, 0.6f))}, {"raycastTarget", true}}));

  ojson main = SubWindow("MainWindow");
  main["children"].push_back(Label("Title", Vec2(0, -40), Vec2(1100, 100), Marker(47), 56, 4));
  Row(main, -200, 49, "UsernameInputField", 50);
  main["children"].push_back(ButtonObject("OnStartServeWindowButton", Vec2(0, -340), Vec2(700, 110), Marker(51)));
  main["children"].push_back(ButtonObject("OnConnectToServerWindowButton", Vec2(0, -480), Vec2(700, 110), Marker(52)));
  // Starts empty and is aligned middle right (5), with its name among the paths handed to the
  // component below.
  main["children"].push_back(Label("MyAddressText", Vec2(150, -800), Vec2(800, 70), "", 34, 5));
  main["children"].push_back(BackButton());

  ojson host = SubWindow("StartServerWindow");
  host["children"].push_back(Label("Title", Vec2(0, -40), Vec2(1100, 100), Marker(51), 56, 4));
  // Rows are 110 apart: -170, -280, -390, and then the port label at -500. That last row has only
  // a label because its input is shared and belongs to Root.
  Row(host, -170, 60, "ServerNameInputField", 62);
  Row(host, -280, 61, "MaxPlayersInputField", 63);
  Row(host, -390, 57, "TickRateInputField", 64);
  host["children"].push_back(Label("PortLabel", Vec2(-290, -500), Vec2(480, 80), Marker(55), 40));
  host["children"].push_back(ButtonObject("OnGoToTownWithStartServerButton", Vec2(180, -790), Vec2(600, 100), Marker(51)));
  host["children"].push_back(BackButton());

  ojson join = SubWindow("ConnectToServerWindow");
  join["children"].push_back(Label("Title", Vec2(0, -40), Vec2(1100, 100), Marker(52), 56, 4));
  join["children"].push_back(ButtonObject("OnFindLocalServerButton", Vec2(-270, -150), Vec2(500, 90), Marker(58)));
  join["children"].push_back(ButtonObject("OnConnectToServerManualWindowButton", Vec2(270, -150), Vec2(500, 90), Marker(59)));
  join["children"].push_back(ServersScrollView());
  join["children"].push_back(BackButton());

  ojson manual = SubWindow("ConnectToServerManualWindow");
  manual["children"].push_back(Label("Title", Vec2(0, -40), Vec2(1100, 100), Marker(52), 56, 4));
  Row(manual, -390, 53, "IPAdressInputField", 54);
  // Must stay at the same height as the port label of the StartServerWindow, since one input
  // serves both rows.
  manual["children"].push_back(Label("PortLabel", Vec2(-290, -500), Vec2(480, 80), Marker(55), 40));
  manual["children"].push_back(
      ButtonObject("OnGoToTownWithConnectToServerButton", Vec2(180, -790), Vec2(600, 100), Marker(52)));
  manual["children"].push_back(BackButton());

  r["children"].push_back(std::move(main));
  r["children"].push_back(std::move(host));
  r["children"].push_back(std::move(join));
  r["children"].push_back(std::move(manual));
  // Hosting and joining by address both ask for the port: one input over whichever is open, on
  // the row of the port labels (the sub-windows are centred, so their rows are the root's).
  ojson port = Input("PortNumberInputField", Vec2(250, -500 + 450), Vec2(560, 80), 56);
  // Input anchors at the parent's top, which for Root is the top of the canvas. Moved to the
  // centre, y = -50 matches the label row: the window's top is 450 above the centre and the row
  // 500 below that top. The pivot stays at the top edge, as for the labels.
  port["components"][0]["fields"]["anchorMin"] = J(Vec2(0.5f, 0.5f));
  port["components"][0]["fields"]["anchorMax"] = J(Vec2(0.5f, 0.5f));
  // Added after the four windows so that it lies over them.
  r["children"].push_back(std::move(port));

  holder["children"].push_back(std::move(r));
  // Prefixes for the paths below, ending in a slash. The JSON objects with the similar names have
  // been moved from by now and must not be used again.
  const std::string main_ = root + "/MainWindow/", host_ = root + "/StartServerWindow/",
                    join_ = root + "/ConnectToServerWindow/", manual_ = root + "/ConnectToServerManualWindow/";
  // Nothing here checks these paths against the tree, so a renamed object would leave its field
  // pointing nowhere. "IPAdressInputField" is spelled the same way in the row that creates it.
  holder["components"].push_back(Component(
      "MultiplayerOptionsWindow", {{"Root", root},
                                   {"serversScrollView", join_ + "ServersScrollView"},
                                   {"MainWindow", root + "/MainWindow"},
                                   {"StartServerWindow", root + "/StartServerWindow"},
                                   {"ConnectToServerWindow", root + "/ConnectToServerWindow"},
                                   {"ConnectToServerManualWindow", root + "/ConnectToServerManualWindow"},
                                   {"UsernameInputField", main_ + "UsernameInputField"},
                                   {"IPAdressInputField", manual_ + "IPAdressInputField"},
                                   {"PortNumberInputField", root + "/PortNumberInputField"},
                                   {"ServerNameInputField", host_ + "ServerNameInputField"},
                                   {"MaxPlayersInputField", host_ + "MaxPlayersInputField"},
                                   {"TickRateInputField", host_ + "TickRateInputField"},
                                   {"FindLocalServerButton", join_ + "FindLocalServerButton"},
                                   {"MyAddressText", main_ + "MyAddressText"}}));
  return holder;
}

ojson MultiplayerObjects() {
  // Each call returns a new object, so the garage and the town get one each, with the same name
  // and components.
  ojson o = Object("MultiplayerObjects", Vec3(0));
  o["components"].push_back(Component("MultiplayerObjectsRootScript", ojson::object()));
  o["components"].push_back(Component("Client", ojson::object()));
  o["components"].push_back(Component("ThreadManager", ojson::object()));
  return o;
}

// The name tag over another player's car: a world-space canvas of 3 m by 0.6 m with one text.
void AddNicknameTemplate(Content& out) {
  ojson tag = UiRect("NicknameObject", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(300, 60));
  tag["layer"] = 0;
  // The tag hangs 2.9 above the origin of whatever it is attached to. The scale of 0.01 turns its
  // 300 by 60 units into metres.
  tag["position"] = J(Vec3(0, 2.9f, 0));
  tag["scale"] = J(Vec3(0.01f));
  tag["components"].push_back(Component("Canvas", {{"renderMode", 2}}));
  tag["components"].push_back(Component("NicknameObjectController", ojson::object()));
  ojson text = Stretch("Text");
  text["components"].push_back(TextComponent("", 44, kTextColor, 4));
  tag["children"].push_back(std::move(text));
  // The file's base name is the template name that the GameManager's NicknameObjectPrefab refers
  // to.
  out.PutJson("templates/NicknameObject.json", {{"template", tag}});
}

}  // namespace

void AddNetworkScenes(const World& w, SceneDocs& scenes, Content& out) {
  (void)w;
  // Appending to the garage comes before the canvas lookup below: a later append could move the
  // list's elements and leave that pointer dangling.
  scenes.garage.push_back(MultiplayerObjects());
  scenes.town.push_back(MultiplayerObjects());

  ojson gm = Object("GameManager", Vec3(0));
  // The material named here has to exist as a file, which is why a plain one is written below when
  // none is there yet.
  gm["components"].push_back(Component("GameManager", {{"playerPrefab", CarTemplates()},
                                                       {"NicknameObjectPrefab", {{"template", "NicknameObject"}}},
                                                       {"BodyMaterial", MaterialPath("body1")}}));
  gm["components"].push_back(Component("NetworkManager", ojson::object()));
  gm["components"].push_back(Component("EnterInMultiplayerController", ojson::object()));
  scenes.town.push_back(std::move(gm));
  AddNicknameTemplate(out);
  // The shared body paint: a plain one until the cars bring theirs.
  if (!out.files.count(MaterialPath("body1")))
    out.PutJson(MaterialPath("body1"), {{"shader", "standard"}, {"color", J(Color(1, 1, 1, 1))}});

  // The garage must already have its Canvas when this runs. If not, the lookup gives nullptr and
  // the options window is left out without an error, while the other objects are still added.
  if (ojson* canvas = FindObject(scenes.garage, "Canvas")) {
    if (!canvas->contains("children")) (*canvas)["children"] = ojson::array();
    (*canvas)["children"].push_back(OptionsWindow());
  }
}

}  // namespace rh::world
