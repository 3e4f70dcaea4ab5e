// The recipes that fill the main time of a generated course, one per course
// type but intervals. Their constants, clamps and the order of their draws are
// fixed: every draw shifts all later ones, so a draw is made even where the
// piece it sizes turns out too short to keep.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "RivokCore/Course/CourseGenerator.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"

namespace rivok::CourseGenerator {

namespace {

using Kind = Segment::Kind;
using Words = std::span<const std::string_view>;

void add(std::vector<Block>& blocks, Kind kind, double duration, double grade, double pct,
         std::optional<std::string> label = std::nullopt) {
  blocks.push_back({kind, duration, grade, pct, std::move(label), std::nullopt, std::nullopt});
}

}  // namespace

std::string climbName(Draws rng) {
  static constexpr std::string_view roots[] = {"Raven",  "Ashcombe", "Hollin",   "Carrow", "Blackthorn",
                                               "Penmark", "Wether",  "Stagsden", "Kettle", "Morrow"};
  static constexpr std::string_view forms[] = {"côte", "mur", "hill", "bank", "wall"};
  const std::string root(rng.pick(Words(roots)));
  const std::string_view form = rng.pick(Words(forms));
  if (form == "côte") return "Côte de " + root;
  if (form == "mur") return "Mur de " + root;
  if (form == "hill") return root + " Hill";
  if (form == "bank") return root + " Bank";
  return "The " + root + " Wall";
}

std::vector<Block> flatBlocks(Draws rng, double x) {
  static constexpr std::string_view surges[] = {"Echelon",  "Chase the break", "Pull at the front",
                                                "Headwind", "Tempo train",     "Bridge the gap"};
  std::vector<Block> blocks;
  if (x <= 1) return blocks;
  double spent = 0;
  while (x - spent > 1) {
    const double remaining = x - spent;
    if (remaining < 210) {
      if (remaining - 60 > 0) add(blocks, Kind::flat, remaining - 60, 0.3, 0.74);
      add(blocks, Kind::effort, std::min(remaining, 60.0), 1.0, 1.05, "Sprint to the line");
      return blocks;
    }
    const double chunk = std::min(rng.draw(200, 380), remaining - 150);
    if (chunk > 1) {
      double left = chunk;
      do {
        const double d = std::min(rng.draw(60, 130), left);
        const double g = rng.draw(-0.6, 1.0);
        add(blocks, Kind::flat, d, g, pctForGrade(g));
        left -= d;
      } while (left > 1);
    }
    // The whole chunk counts, filled to the second or not.
    spent += chunk;
    if (x - spent > 330) {
      const double d = rng.draw(90, 180);
      const double g = rng.draw(0.3, 1.2);
      const double share = rng.draw(0.86, 0.95);
      std::string label(rng.pick(Words(surges)));
      add(blocks, Kind::effort, d, g, share, std::move(label));
      spent += d;
    }
  }
  return blocks;
}

std::vector<Block> rollingBlocks(Draws rng, double x) {
  std::vector<Block> blocks;
  double spent = 0;
  while (x - spent > 1) {
    // Each grade is drawn before its duration.
    double g = rng.draw(2.5, 5.5);
    double d = std::min(rng.draw(45, 150), x - spent);
    if (d > 1) {
      add(blocks, Kind::climb, d, g, pctForGrade(g) + 0.03);
      spent += d;
    }
    g = rng.draw(-4.5, -2.0);
    d = std::min(rng.draw(40, 90), x - spent);
    if (d > 1) {
      add(blocks, Kind::descent, d, g, pctForGrade(g));
      spent += d;
    }
    g = rng.draw(0, 1);
    d = std::min(rng.draw(45, 140), x - spent);
    if (d > 1) {
      add(blocks, Kind::flat, d, g, pctForGrade(g));
      spent += d;
    }
  }
  return blocks;
}

std::vector<Block> hillyBlocks(Draws rng, double x) {
  std::vector<Block> blocks;
  double spent = 0;
  while (x - spent > 1) {
    double g = rng.draw(0, 1.5);
    double d = std::min(rng.draw(110, 220), x - spent);
    if (d > 1) {
      add(blocks, Kind::flat, d, g, pctForGrade(g));
      spent += d;
    }

    const std::string name = climbName(rng);
    double total = rng.draw(180, 480);
    const double base = rng.draw(4, 7);
    if (total > 1) {
      do {
        if (x - spent <= 1) break;
        const double p = std::min(rng.draw(50, 110), total);
        g = std::clamp(base + rng.draw(-1.3, 1.6), 2.5, 10.0);
        const double piece = std::min(x - spent, p);
        if (piece > 1) {
          add(blocks, Kind::climb, piece, g, pctForGrade(g), name);
          spent += piece;
        }
        total -= p;
      } while (total > 1);
    }

    // Drawn even when the main time has run out.
    g = rng.draw(-6, -3);
    d = std::min(rng.draw(100, 200), x - spent);
    if (d > 1) {
      add(blocks, Kind::descent, d, g, pctForGrade(g));
      spent += d;
    }
  }
  return blocks;
}

std::vector<Block> mountainBlocks(Draws rng, double x) {
  static constexpr std::string_view first[] = {"Col de", "Passo", "Alto de", "Puerto de"};
  static constexpr std::string_view second[] = {"Lune", "Ventoux-Petit", "Grigio", "Sombra",
                                                "Azur", "Ferro",         "Cielo",  "Brezza"};
  std::vector<Block> blocks;
  const int n = x < 2100 ? 1 : x < 4200 ? 2 : 3;
  const double per = x / n;
  const double approach = per * 0.1;
  const double c = per * 0.68;
  const double descent = std::max(per - approach - c - 30, 30.0);

  for (int climb = 0; climb < n; ++climb) {
    add(blocks, Kind::flat, approach / 2, 0.8, pctForGrade(0.8));
    add(blocks, Kind::flat, approach / 2, 2.0, pctForGrade(2.0));

    std::string name(rng.pick(Words(first)));
    name.append(" ").append(rng.pick(Words(second)));
    const double base = rng.draw(5.8, 7.4);

    if (c > 1) {
      double left = c;
      int i = 0;
      do {
        const double p = std::min(rng.draw(90, 160), left);
        double g = 2.5;
        // A false flat a third of the way from the top of a long climb; no grade drawn.
        const bool falseFlat = c > 900 && std::abs(left / c - 0.35) < 0.06 && i > 2;
        if (!falseFlat) g = std::clamp(base + rng.draw(-1.5, 1.8), 3.5, 10.5);
        add(blocks, Kind::climb, p, g, 0.94 * pctForGrade(g), name);
        ++i;
        left -= p;
      } while (left > 1);
    }

    add(blocks, Kind::flat, 30, 0.5, 0.6);
    const double g = rng.draw(-7, -5);
    add(blocks, Kind::descent, descent, g, pctForGrade(g));
  }
  return blocks;
}

std::vector<Block> timeTrialBlocks(Draws rng, double x) {
  std::vector<Block> blocks;
  const double finalEffort = std::min(x * 0.1, 120.0);
  double left = x - finalEffort;
  while (left > 1) {
    const double d = std::min(rng.draw(120, 240), left);
    const double g = rng.draw(-0.5, 1.6);
    add(blocks, Kind::flat, d, g, 0.9 + 0.012 * g);
    left -= d;
  }
  add(blocks, Kind::effort, finalEffort, 1.0, 1.0, "Empty the tank");
  return blocks;
}

std::vector<Block> critBlocks(Draws rng, double x) {
  std::vector<Block> blocks;
  double remaining = x;
  double spent = 0;
  if (x > 150) {
    int lap = 1;
    do {
      const double lapTime = std::min(rng.draw(120, 170), remaining);
      const double body = lapTime - 25 - 40;
      add(blocks, Kind::flat, body <= 20 ? 12 : 0.6 * body, 0.2, 0.74);
      add(blocks, Kind::effort, 25, 1.0, 1.3, "Lap " + std::to_string(lap) + " sprint");
      add(blocks, Kind::flat, 0.4 * std::max(body, 20.0), -0.3, 0.62);
      add(blocks, Kind::climb, 40, 6.5, 1.12);
      spent += std::max(body, 20.0) + 65;
      remaining = x - spent;
      ++lap;
    } while (remaining > 150);
  }
  if (remaining > 1) {
    add(blocks, Kind::flat, std::max(remaining - 30, 1.0), 0.2, 0.75);
    add(blocks, Kind::effort, std::min(remaining, 30.0), 1.0, 1.5, "Bell lap sprint");
  }
  return blocks;
}

NamedBlocks hillRepeatBlocks(Draws rng, double x) {
  NamedBlocks result;
  const std::string name = climbName(rng);
  const double c = rng.draw(5.5, 7.5);
  const double repeat = x >= 2700 ? 360 : 270;
  const int k = saturatingCast<int>(std::trunc((x + 150) / (repeat + 150)));
  const int g = std::max(k, 1);

  const double approach = std::max(x - g * repeat - (g - 1) * 150.0, 0.0);
  if (approach > 5) add(result.blocks, Kind::flat, approach, 0.8, pctForGrade(0.8));
  const std::string count = "/" + std::to_string(g);
  for (int i = 1; i <= g; ++i) {
    const std::string label = name + " · " + std::to_string(i) + count;
    add(result.blocks, Kind::climb, repeat / 2, c - 0.6, pctForGrade(c - 0.6), label);
    add(result.blocks, Kind::climb, repeat / 2, c + 0.8, pctForGrade(c + 0.8), label);
    if (i < g) add(result.blocks, Kind::descent, 150, -c, 0.5);
  }
  result.name = name + " ×" + std::to_string(g);
  return result;
}

std::vector<Block> granFondoBlocks(Draws rng, double x) {
  std::vector<Block> blocks;
  double spent = 0;
  while (x - spent > 1) {
    const double chunk = std::min(rng.draw(480, 900), x - spent);
    const std::size_t k = rng.pickBelow(3);
    std::vector<Block> part = k == 0 ? flatBlocks(rng, chunk)
                              : k == 1 ? rollingBlocks(rng, chunk)
                                       : hillyBlocks(rng, chunk);
    for (Block& block : part) {
      block.pct *= 0.93;
      // Sprints and surges ride as plain road; climb names stay.
      if (block.kind == Kind::effort) {
        block.kind = Kind::flat;
        block.label.reset();
      }
      blocks.push_back(std::move(block));
    }
    spent += chunk;
  }
  return blocks;
}

std::vector<Block> recoveryBlocks(Draws rng, double x) {
  std::vector<Block> blocks;
  while (x > 1) {
    const double d = std::min(rng.draw(120, 300), x);
    const double g = rng.draw(-1.0, 0.8);
    const double share = rng.draw(0.5, 0.6);
    add(blocks, Kind::flat, d, g, share);
    x -= d;
  }
  return blocks;
}

}  // namespace rivok::CourseGenerator
