// The shelf panel's built-in layout, for a scene that configures the panel without one: a dark
// card at the bottom of the screen with the shelf's name, its description, the product on the
// left and the price still due on the right, the wide pay button (main text over a smaller
// description) and a close button in the corner; and, as the collapsed face, a round info button.
// Built under the panel's own object from screen-UI elements (pixels of a 720-high screen).
#pragma once

namespace shopvale {

class ShelfInfoPanel;

void BuildDefaultShelfInfoPanelLayout(ShelfInfoPanel& panel);

}  // namespace shopvale
