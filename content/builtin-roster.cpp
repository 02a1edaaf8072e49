// The thirteen performers that ship with the app, and the scene identities that
// older saves refer to by numeric id.
#include "content/performer.h"
#include "content/scene-identity.h"

#include <algorithm>
#include <stdexcept>

namespace pellowmar {
namespace {

// A scene of a built-in performer. Its slug names it in storyOrder and in its legacy identity; its
// id is what makePerformer puts in sceneIDs and what legacyIDs is keyed by.
struct RosterScene {
    const char* slug;
    // Some ids here, such as 381730603804116, need more than 32 bits.
    std::int64_t id;
};

// Everything one built-in performer is made from. makePerformer turns it into a Performer;
// legacyIDs reads only id and the scenes.
struct RosterEntry {
    // Also the prefix of each legacy scene identity of this entry, as in "shiyue/moon-gate".
    const char* id;
    const char* name;
    PerformerCategory category;
    // An entry with a storyID must have a layout, because makePerformer dereferences it to build
    // the story.
    std::optional<GridSize> layout; // none: every valid grid
    const char* sprite;
    // In every entry the portrait clip is one of its own clips, though nothing here checks that;
    // the clip and portraitFrame go into performer.portrait unchanged.
    const char* portraitClip;
    std::int64_t portraitFrame;
    const char* storyID; // null: no story
    // Handed to the story unchanged. The two storyShuffle entries give {{1, 2}}, and every other
    // entry gives none.
    std::vector<std::vector<std::int64_t>> pairs;
    // These are in listing order. That order becomes performer.sceneIDs and, unless storyOrder is
    // given, the story's scene order.
    std::vector<RosterScene> scenes;
    // Each slug must name one of the entry's scenes, or building the roster throws logic_error.
    // Every non-empty order here lists each scene exactly once.
    std::vector<const char*> storyOrder; // slugs; empty: the order of `scenes`
    const char* summary;
    // Copied to the performer as they are; they need not match the scenes one to one. For example,
    // mira has nine scenes and twenty-seven clips.
    std::vector<std::string> clips;
    // Copied into searchAliases. An alias may repeat the entry's own name.
    std::vector<std::string> aliases;
};

using C = PerformerCategory;

// Built on the first call only. As a function-local static its initialisation runs once even
// across threads. builtIn and legacyIDs both read it, so the performers and the legacy table
// always agree on scenes and ids.
const std::vector<RosterEntry>& rosterEntries()
{
    // The entry order here is the order of Performer::builtIn(). mira alone has no layout and no
    // story. Every entry with a layout lists six scenes for GridSize{2, 3} and nine for
    // GridSize{3, 3}. Only aying and skate-runup are storyShuffle, and both give a storyOrder that
    // reorders their six scenes. shiyue is the only continuousStory entry with its own order; the
    // other continuousStory entries tell their story in listing order.
    static const std::vector<RosterEntry> entries{
        {"mira", "Mira", C::freePerformance, std::nullopt, "Mira", "201_gesture", 0, nullptr, {},
            {{"ukiyo-wave", 201}, {"cutout-garden", 202}, {"pop-splash", 203}, {"ink-moon", 204}, {"deco-lido", 205},
                {"pointillist-lake", 206}, {"bauhaus-bath", 207}, {"cubist-port", 208}, {"nouveau-tide", 209}},
            {}, "九种海滨画风，入场换装、随景演绎",
            {"201_gesture", "201_jump", "201_climb", "202_gesture", "202_jump", "202_climb", "203_gesture", "203_jump",
                "203_climb", "204_gesture", "204_jump", "204_climb", "205_gesture", "205_jump", "205_climb", "206_gesture",
                "206_jump", "206_climb", "207_gesture", "207_jump", "207_climb", "208_gesture", "208_jump", "208_climb",
                "209_gesture", "209_jump", "209_climb"},
            {"米拉", "ミラ"}},
        {"yuzu-hanamaki", "柚与花卷", C::continuousStory, GridSize{3, 3}, "YuzuHanamaki", "shop-steps-v1", 186,
            "yuzu-hanamaki", {},
            {{"plaza-bench", 381730603804116}, {"brick-wall", 377286161608963}, {"bike-parking", 407768380112197},
                {"apartment-stairs", 495111927765662}, {"parking-deck", 329081438600352}, {"block-wall", 310230839961676},
                {"box-alley", 519714828878157}, {"crosswalk", 548591725681552}, {"shop-steps", 545810764752642}},
            {}, "一只三花猫从长椅上跳下就跑，柚一路追过红砖墙、车棚、楼梯和后巷，最后累坐在咖啡店台阶上——猫自己跳上了她的头顶。",
            {"plaza-bench-v1", "brick-wall-v1", "bike-parking-v1", "apartment-stairs-v1", "parking-deck-v1",
                "block-wall-v1", "box-alley-v1", "crosswalk-v1", "shop-steps-v1", "plaza-bench-return-v1",
                "box-alley-hanamaki-early-v1", "shop-steps-hanamaki-early-v1"},
            {"柚与花卷", "ユズと花巻", "Yuzu & Hanamaki"}},
        {"shiyue", "拾月", C::continuousStory, GridSize{3, 3}, "Shiyue", "701_act", 2, "lost-moon", {},
            {{"moonless-city", 701}, {"moon-gate", 702}, {"round-window-study", 703}, {"rainy-mirror-alley", 704},
                {"celadon-bowl", 705}, {"ink-carp", 706}, {"old-well", 707}, {"inkstone-well", 708}, {"painted-city", 709}},
            {"moonless-city", "moon-gate", "round-window-study", "inkstone-well", "painted-city", "rainy-mirror-alley",
                "old-well", "ink-carp", "celadon-bowl"},
            "画中画九格：沿着一个个圆走进更深的画里，把丢失的月亮找回来",
            {"701_walk", "701_hop", "701_float", "701_act", "702_walk", "702_hop", "702_float", "702_act", "703_walk",
                "703_hop", "703_float", "703_act", "704_walk", "704_hop", "704_float", "704_act", "705_walk", "705_hop",
                "705_float", "705_act", "706_walk", "706_hop", "706_float", "706_act", "707_walk", "707_hop",
                "707_float", "707_act", "708_walk", "708_hop", "708_float", "708_act", "709_walk", "709_hop",
                "709_float", "709_act", "707_grasp", "708_climb"},
            {"shiyue", "拾月", "シユエ", "lantern girl", "提灯", "画中画", "moon", "月亮", "つき"}},
        {"aying", "阿萤", C::storyShuffle, GridSize{2, 3}, "Aying", "806_ending", 0, "rain-lantern", {{1, 2}},
            {{"rooftop-shrine", 801}, {"windy-bridge", 802}, {"boiler-room", 803}, {"bamboo-lightwell", 804},
                {"leaking-corridor", 805}, {"grandmas-door", 806}},
            {"rooftop-shrine", "boiler-room", "windy-bridge", "grandmas-door", "leaking-corridor", "bamboo-lightwell"},
            "雨夜停电，把屋顶的火种送到婆婆家；先后弄反就送不到",
            {"walk_lit", "walk_dark", "801_borrow", "801_up", "802_shrug", "802_blowout", "802_return", "803_warm",
                "803_relight", "803_rise", "803_hatch", "804_climb", "805_hop", "806_ending", "806_turn", "806_stairs",
                "806_landing"},
            {"aying", "阿萤", "アイン", "lantern", "油灯", "送火", "雨夜", "story shuffle", "故事洗牌"}},
        {"skate-runup", "滑板少女", C::storyShuffle, GridSize{2, 3}, "SkateRunup", "push_off_right", 0, "skate-runup",
            {{1, 2}},
            {{"morning-start", 380812076933186}, {"gap-jump", 496188097002560}, {"pump-bowl", 514352744540414},
                {"lower-landing", 453725322162021}, {"sunlit-rail", 312394629846832}, {"cat-terrace", 540685860704698}},
            {"morning-start", "gap-jump", "pump-bowl", "cat-terrace", "sunlit-rail", "lower-landing"},
            "借一段助跑：交换跳台与碗池，滑到小猫的阳光里",
            {"push_off_right", "kickflip_left", "brake_shrug_right", "rail_mount_left", "rail_slide_left",
                "rail_dismount_left", "brake_collect_left", "carry_walk_left", "place_board_right", "bowl_drop_right",
                "bowl_pump_up_right", "carve_left", "gap_ollie_right"},
            {"skate", "滑板", "借一段助跑", "スケートボード"}},
        {"orange-mech", "橙甲小队", C::continuousStory, GridSize{3, 3}, "OrangeMech", "landing_recovery_fast_v4", 0,
            "orange-mech", {},
            {{"ruined-stair-landing", 399520549441157}, {"street-pursuit", 423849430016816},
                {"tower-climb", 377175766039562}, {"turbine-crossing", 496501880236168},
                {"freight-rooftops", 394323068168777}, {"container-corridor", 302315704696040},
                {"guardian-dodge", 375960426937082}, {"jet-counterattack", 559304269944851},
                {"success-chamber", 424695242688656}},
            {}, "橙色猫耳机甲载着骑手与黑猫，在九格城市中绕过飞行追兵，与巡逻守卫交手后赢得欢呼。",
            {"landing_ingress_descent_v5b", "landing_recovery_fast_v4", "landing_exit_v5b", "hero-street-entry-v8",
                "hero-street-bypass-v8b", "street-hero-exit-v8b", "tower_enter_v5", "tower_climb_fast_v4",
                "tower_exit_v5", "wind_enter_v5", "turbine_crossing_fast_v4", "wind_exit_v5",
                "travel_v4_freight_entry", "freight_rooftops_v4_compact", "travel_v4_freight_exit",
                "drone-street-idle-v8", "drone-street-turn-v8", "drone-street-exit-v8", "drone-tower-pursuit-v8",
                "drone-turbine-pursuit-v8", "drone-freight-pursuit-v8", "corridor-joint-0", "corridor-joint-1",
                "corridor-exhaust-recoil-v8", "corridor-primary-departure-tail", "pursuer-recover-v8",
                "guard-waiting-v8", "guardian_enter_v5", "guardian_fast_dodge_v4_v5_core",
                "guardian_fast_strike_v4_v5_core", "guardian_fast_recovery_v4_v5_core", "guard-hero-exit-v8b",
                "guard-chase-exit-v8", "counter-hero-entry-v8", "counter-brake-and-face-v8", "counter-reflected-1",
                "counter-reflected-2", "guardian-defeated-rest", "counter-hero-exit-v8b", "success_enter_v5",
                "success_fast_cheer_v4_v5_core", "success_fast_return_v4_v5_core", "success_exit_v5",
                "guard-plaza-patrol-out-v9", "guard-tower-patrol-in-v9", "guard-tower-patrol-turn-v9",
                "guard-tower-patrol-out-v9", "guard-plaza-patrol-return-v9", "guardian-patrol-settle-v9",
                "drone-freight-boost-v11", "drone-corridor-boost-ingress-v11"},
            {"橙甲", "orange mech", "オレンジメカ"}},
        {"inkball", "墨团", C::continuousStory, GridSize{3, 3}, "Inkball", "hallway-dash-v4", 0, "inkball", {},
            {{"hallway-dash", 490340666626899}, {"sofa-vault", 382387362934594}, {"kitchen-slide", 543840885294240},
                {"dining-hop", 346151799937554}, {"stair-sprint", 315725616191467}, {"pendant-escape", 527844046480618},
                {"skateboard-getaway", 281806584829394}, {"balcony-weave", 560315178136158},
                {"bedside-truce", 491943535213720}},
            {}, "黑猫墨团与两位女孩穿过九格暖光家居，扑台、跳桌、追逐，最后在床上和解。",
            {"hallway-dash-v4", "sofa-vault-v4", "kitchen-slide-v4", "dining-hop-v4", "stair-sprint-v4",
                "pendant-escape-v4", "skateboard-getaway-v4", "balcony-weave-v4", "bedside-truce-v4"},
            {"墨团", "すみだま", "Inkball"}},
        {"mint-pinrun", "薄荷狐", C::continuousStory, GridSize{2, 3}, "MintPinrun", "pin-celebration", 55,
            "mint-pinrun", {},
            {{"parking-start", 424067640787959}, {"rooftop-vault", 505144423407619}, {"tower-flag", 349027006132564},
                {"sphere-dodge", 365467746624415}, {"sphere-counter", 560422639104583},
                {"pin-celebration", 445042572062422}},
            {}, "狐耳小女仆与黑猫跨坑、抓杆夺旗，再以飞踢与射击闯过球道，抵达六格终点。",
            {"parking-start", "rooftop-vault", "tower-flag", "sphere-dodge", "sphere-counter", "pin-celebration",
                "tower-flag-idle", "sphere-dodge-idle"},
            {"薄荷狐", "狐耳小女仆", "mint fox", "ミントフォックス"}},
        {"tamberlo", "小橙与团子", C::continuousStory, GridSize{3, 3}, "Tamberlo", "bench-departure-girl-v3", 38,
            "tamberlo", {},
            {{"bench-departure", 528677867199320}, {"wall-race", 451092050896984}, {"bench-weave", 555424279090102},
                {"van-vault", 552204710787431}, {"pipe-tunnel", 364411287231377}, {"flower-gate", 517274520466767},
                {"woodland-steps", 287164922878947}, {"slide-descent", 537516484249571},
                {"tree-reunion", 441671118896947}},
            {}, "小橙追着团子穿过日光街区与公园，最后团子跳上她的头顶，两者一起离开。",
            {"bench-departure-girl-v3", "wall-race-girl-v3", "bench-weave-girl-v3", "van-vault-girl-v3",
                "pipe-tunnel-girl-v3", "flower-gate-girl-v3", "woodland-steps-girl-v3", "slide-descent-girl-v3",
                "tree-reunion-girl-v3", "bench-departure-cat-v3", "wall-race-cat-v3", "bench-weave-cat-v3",
                "van-vault-cat-v3", "pipe-tunnel-cat-v3", "flower-gate-cat-v3", "woodland-steps-cat-v3",
                "slide-descent-cat-v3", "tree-reunion-cat-v3"},
            {"小橙", "团子", "こはる", "だんご", "Koharu", "Dango", "小橙与团子"}},
        {"apricot-skate", "杏与麦芽", C::continuousStory, GridSize{3, 3}, "ApricotSkate", "lawn-reunion-v19", 144,
            "apricot-skate", {},
            {{"arcade-push", 462193540332713}, {"banner-pivot", 383024762339152}, {"icecream-stall", 343082239706400},
                {"truck-corner", 492709115039727}, {"stone-steps", 451226928118424}, {"flower-lane", 562591578722680},
                {"bench-gust", 341139753559231}, {"fountain-turn", 351079687755909},
                {"lawn-reunion", 367266723824281}},
            {}, "杏踩着蓝色滑板追着橘猫麦芽，穿过东京街道，吓到长椅上的小桃，最后摔进草地，收获猫咪的安慰。",
            {"arcade-push-v19", "banner-pivot-v19", "icecream-stall-v19", "momo-shop-depart-v19", "truck-corner-v19",
                "stone-steps-v19", "flower-lane-v19", "bench-gust-v19", "fountain-turn-v19", "lawn-reunion-v19",
                "momo-bench-arrival-v19", "momo-shop-idle-v19", "momo-bench-idle-v19", "momo-bench-smile-v19"},
            {"杏与麦芽", "アンとモルト", "An & Malt"}},
        {"sand-wander", "沙路漫游", C::continuousStory, GridSize{3, 3}, "SandWander", "goldfish-start-v1", 0,
            "sand-wander", {},
            {{"goldfish-start", 504904731219687}, {"peeled-sea", 548185509341646}, {"world-cut", 460825687529488},
                {"sky-stairs", 348709920548867}, {"sky-room", 326067368374672}, {"sky-whale", 380781460873751},
                {"night-stairs", 425017381826593}, {"beached-moon", 319676662451758}, {"arch-rest", 430951372375179}},
            {}, "少女沿海上沙路漫游九个超现实的地方：天上的金鱼、掀起的海、世界的切面、天上的鲸，走下夜空，最后在拱门边歇一歇。",
            {"goldfish-start-v1", "peeled-sea-v1", "world-cut-v1", "sky-whale-v1", "sky-room-v1", "sky-stairs-v1",
                "night-stairs-v1", "beached-moon-v1", "arch-rest-v1", "goldfish-return-v1"},
            {"沙路漫游", "砂の道をさまよう", "Sand Road Wander"}},
        {"hel-rider", "冥骑", C::continuousStory, GridSize{3, 3}, "HelRider", "world-edge-v1", 0, "hel-rider", {},
            {{"mossy-log", 310515504565728}, {"forest-edge", 471230875093130}, {"world-edge", 547815169093436},
                {"gnipahellir", 382025919676268}, {"gjallarbru", 287810656498978}, {"nine-valleys", 325192764182481},
                {"helgrind", 313975924464649}, {"eljudnir", 358484690743274}, {"soul-meadow", 524358747766909}},
            {}, "冥界的引魂骑手看似可怕却很温柔：它在黑森林找到一团迷路的小魂，沿冥路一路向下，越过世界边缘、金顶的冥河桥、看门犬和赫尔之门，把小魂送进世界树根下的魂原。",
            {"mossy-log-v1", "forest-edge-v1", "world-edge-v1", "nine-valleys-v1", "gjallarbru-v1", "gnipahellir-v1",
                "helgrind-v1", "eljudnir-v1", "soul-meadow-v1", "gnipahellir-garm-before-v1",
                "gnipahellir-garm-after-v1", "eljudnir-hel-before-v1", "eljudnir-hel-after-v1"},
            {"冥骑", "冥騎", "Hel Rider"}},
        {"red-bike", "红衣单车", C::continuousStory, GridSize{3, 3}, "RedBike", "tunnel-sunflowers-v1", 0, "red-bike", {},
            {{"tunnel-sunflowers", 521231011162679}, {"lake-park", 409002860314634}, {"market", 481168685775829},
                {"duck-bridge", 429880710885667}, {"fountain-square", 418693432606153},
                {"level-crossing", 362531920635587}, {"wheat-field", 430108959150900}, {"boardwalk", 562693633007961},
                {"lighthouse-tunnel", 547494274512887}},
            {}, "从高处俯看，穿红色连帽衫的小女孩骑着自行车，一路带你穿过九个小地方：向日葵、湖畔、集市、铁路道口、喷泉广场、小河木桥、麦田、海边栈道，最后在黄昏的灯塔下骑进山洞。",
            {"tunnel-sunflowers-v1", "lake-park-v1", "market-v1", "level-crossing-v1", "fountain-square-v1",
                "duck-bridge-v1", "wheat-field-v1", "boardwalk-v1", "lighthouse-tunnel-v1"},
            {"红衣单车", "赤い自転車", "The Red Bicycle"}},
    };
    return entries;
}

// A linear search in which the first match wins. That is enough for lists of at most nine scenes.
std::int64_t sceneIDOfSlug(const RosterEntry& entry, std::string_view slug)
{
    for (const RosterScene& scene : entry.scenes) {
        if (slug == scene.slug)
            return scene.id;
    }
    // This is thrown while the builtIn static is being built. The static then stays uninitialised,
    // so the next call to Performer::builtIn() builds it again and throws again.
    throw std::logic_error("built-in story names an unknown scene");
}

// Fills a Performer from one entry. Fields are taken as listed; scene ids come from the scenes; a
// story is added only when storyID is set.
Performer makePerformer(const RosterEntry& entry)
{
    Performer performer;
    performer.id = entry.id;
    performer.name = entry.name;
    performer.summary = entry.summary;
    performer.category = entry.category;
    // With no fixed layout the performer allows every GridSize::all(); the insert with iterators
    // fills layouts from that list.
    if (entry.layout)
        performer.layouts = {*entry.layout};
    else
        performer.layouts.insert(GridSize::all().begin(), GridSize::all().end());
    performer.sprite = entry.sprite;
    performer.clips = entry.clips;
    performer.portrait = {entry.portraitClip, entry.portraitFrame};
    // Always in listing order, even when the story's order differs.
    for (const RosterScene& scene : entry.scenes)
        performer.sceneIDs.push_back(scene.id);
    if (entry.storyID) {
        // The story starts with the scenes in listing order and the entry's layout and pairs.
        Story story{entry.storyID, *entry.layout, performer.sceneIDs, entry.pairs};
        // For shiyue, the order given replaces 701–709 with 701, 702, 703, 708, 709, 704, 707,
        // 706, 705. For aying it gives 801, 803, 802, 806, 805, 804.
        if (!entry.storyOrder.empty()) {
            story.scenes.clear();
            for (const char* slug : entry.storyOrder)
                story.scenes.push_back(sceneIDOfSlug(entry, slug));
        }
        performer.story = std::move(story);
    }
    performer.searchAliases = entry.aliases;
    return performer;
}

} // namespace

// Made once from rosterEntries() and then returned by reference. A throw from makePerformer leaves
// it unbuilt for the next call to try again.
const std::vector<Performer>& Performer::builtIn()
{
    static const std::vector<Performer> roster = [] {
        std::vector<Performer> performers;
        for (const RosterEntry& entry : rosterEntries())
            performers.push_back(makePerformer(entry));
        return performers;
    }();
    return roster;
}

// Keys every scene of every entry by its id, stories or not, so mira's 201–209 are included. For
// example, 702 maps to SceneIdentity{"shiyue/moon-gate", "shiyue"}.
const SceneIdentity::Table& SceneIdentity::legacyIDs()
{
    static const Table table = [] {
        Table result;
        for (const RosterEntry& entry : rosterEntries()) {
            for (const RosterScene& scene : entry.scenes)
                result.emplace(scene.id, SceneIdentity{std::string(entry.id) + "/" + scene.slug, entry.id});
        }
        return result;
    }();
    return table;
}

} // namespace pellowmar
