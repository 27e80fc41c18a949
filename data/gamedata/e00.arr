# Game data entry 0: menu item lists (short text ids per list); placeholder until the menus come.
list [ shorts [] ]
