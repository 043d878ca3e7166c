import "@fontsource/montserrat/400.css";

const app = document.getElementById("app");
if (app) app.textContent = "Zorv.Ai";
