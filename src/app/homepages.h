#pragma once
// The addresses the program links to: the maker's home page (About, report
// footers, log headers) and the product's page (Help > Home Page, log titles).

inline constexpr char MakerHomePage[] = "https://www.orvell.example/";
inline constexpr char ProductHomePage[] = "https://www.orvell.example/netvane/";
