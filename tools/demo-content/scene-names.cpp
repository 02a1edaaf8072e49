/*
 * Keeps one fixed table of nine scene names in eight languages. demoSceneName hands out the
 * Simplified Chinese text of the name at a scene index. demoSceneNameRows turns the whole table
 * into a JSON object keyed by that same text, so a scene's name is also the key of its translation
 * row.
 */
#include "tools/demo-content/scene-names.h"

#include <array>
#include <stdexcept>

namespace pellowmar::demo {

namespace {

// The fields follow the order of the language codes in demoSceneNameRows.
struct SceneName {
    std::string zhHans, zhHant, en, fr, de, ja, ko, es;
};

// In the order of the pictures (scene-pictures.cpp): even places are bright,
// odd ones dark; the landmark cycles through a skyline, hills, slanting
// bands, pines and a room with tall windows.
const std::array<SceneName, 9>& sceneNames()
{
    // The array is a function-local static, built once, so the references that demoSceneName
    // returns stay valid for the whole run.
    static const std::array<SceneName, 9> names {{
        {"晴日街区", "晴日街區", "Sunny Streets", "Rues ensoleillées", "Sonnige Straßen", "晴れた街並み", "맑은 날의 거리",
            "Calles soleadas"},
        {"月下山丘", "月下山丘", "Moonlit Hills", "Collines au clair de lune", "Hügel im Mondlicht", "月夜の丘", "달빛 언덕",
            "Colinas a la luz de la luna"},
        {"条纹晴空", "條紋晴空", "Striped Sky", "Ciel rayé", "Gestreifter Himmel", "しま模様の空", "줄무늬 하늘",
            "Cielo a rayas"},
        {"夜色松林", "夜色松林", "Pine Woods at Night", "Pinède de nuit", "Kiefernwald bei Nacht", "夜の松林",
            "밤의 소나무 숲", "Pinar de noche"},
        {"明窗小屋", "明窗小屋", "Room of Bright Windows", "Pièce aux fenêtres claires", "Zimmer mit hellen Fenstern",
            "明るい窓の部屋", "밝은 창가의 방", "Cuarto de ventanas claras"},
        {"灯火夜城", "燈火夜城", "City Lights at Night", "Ville illuminée", "Nächtliche Stadtlichter", "灯りの夜の街",
            "불빛 가득한 밤의 도시", "Luces de la ciudad de noche"},
        {"晴日丘陵", "晴日丘陵", "Sunny Hillside", "Coteau ensoleillé", "Sonniger Hang", "晴れた丘陵", "햇살 드는 언덕",
            "Ladera soleada"},
        {"月夜光带", "月夜光帶", "Bands of Moonlight", "Rais de lune", "Mondlichtstreifen", "月明かりの帯", "달빛 줄기",
            "Rayos de luna"},
        {"午后松林", "午後松林", "Afternoon Pine Woods", "Pinède l’après-midi", "Kiefernwald am Nachmittag", "午後の松林",
            "오후의 소나무 숲", "Pinar por la tarde"},
    }};
    return names;
}

} // namespace

// Index 9 or above throws out_of_range; a tenth scene, index 9, fails.
const std::string& demoSceneName(std::size_t index)
{
    if (index >= sceneNames().size())
        throw std::out_of_range("a performer has at most nine demo scenes");
    return sceneNames()[index].zhHans;
}

Json demoSceneNameRows()
{
    // Rows are keyed by the Simplified Chinese name. A duplicate key would overwrite the earlier
    // row, so the nine source names must stay distinct.
    Json rows = Json::object();
    for (const SceneName& name : sceneNames()) {
        rows[name.zhHans] = {{"zh-Hans", name.zhHans}, {"zh-Hant", name.zhHant}, {"en", name.en}, {"fr", name.fr},
            {"de", name.de}, {"ja", name.ja}, {"ko", name.ko}, {"es", name.es}};
    }
    return rows;
}

} // namespace pellowmar::demo
