#pragma once
#include <QLatin1StringView>

/// The product's two web addresses that the generated-by comments of written files carry.
inline constexpr QLatin1StringView kProductWebAddress("https://www.kestavonwerk.example/quarrimondel/");
inline constexpr QLatin1StringView kProductInfoAddress("https://www.kestavonwerk.example/quarrimondel/info/");
